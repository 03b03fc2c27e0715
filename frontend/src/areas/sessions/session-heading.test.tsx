// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { type ScriptedAnswer, type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import { inFlight } from '../../client/in-flight';
import { SessionTable, sessionSummaries } from '../../components/usage-views';
import { formatDateTime } from '../../format';
import { eventually } from '../../testing/eventually';
import { SessionDetails } from './session-details';
import { SessionRows } from './session-list';
import { type SessionRow, carrySession } from './sessions-rules';

const when = 1_765_900_600_000;
const never: ScriptedAnswer = new Promise(() => undefined);
let road: ScriptedBridge | null = null;

afterEach(() => {
  render(null, document.body);
  road?.remove();
  road = null;
  document.documentElement.lang = 'en';
});

// The session's reads: the list of its requests, each request's content, its routing timeline.
function sessionReads(requests: ScriptedAnswer, content: ScriptedAnswer) {
  return (command: string, args: string): ScriptedAnswer => {
    if (command !== 'observation_read') return answered(null);
    if (args.includes('"view":"timeline"')) return requests;
    if (args.includes('"view":"content"')) return content;
    return answered({ entries: [] });
  };
}

const row = (title: string | null): SessionRow => ({
  id: 'sess-001', title, agent: null, plan: null, model: null, outcome: null, when,
});
const oneRequest = answered({ items: [{ request_id: 'sess-001.r1', session_id: 'sess-001' }] });
const timedRequest = answered({ items: [{ request_id: 'sess-001.r1', session_id: 'sess-001', last_activity_ms: when }] });
const untitledContent = answered({ request_id: 'sess-001.r1', session_id: 'sess-001', turns: [] });
const titledContent = answered({ request_id: 'sess-001.r1', session_id: 'sess-001', title: 'Fix the flaky parser test', turns: [] });

test.each([
  // What the heading says, by language: while the reads are out, and once they answered.
  { case: 'from the list, reads out', from: row('Fix the parser'), requests: never, content: never, en: 'Fix the parser', zh: 'Fix the parser' },
  { case: 'from the list, untitled reads', from: row('Fix the parser'), requests: oneRequest, content: untitledContent, en: 'Fix the parser', zh: 'Fix the parser' },
  { case: 'from the list, the content names it', from: row('Fix the parser'), requests: oneRequest, content: titledContent, en: 'Fix the flaky parser test', zh: 'Fix the flaky parser test' },
  { case: 'an untitled row of the list, reads out', from: row(null), requests: never, content: never, en: 'Session of {time}', zh: '会话（{time}）' },
  { case: 'opened directly, reads out', from: null, requests: never, content: never, en: 'Session', zh: '会话' },
  { case: 'opened directly, the content read out', from: null, requests: timedRequest, content: never, en: 'Session of {time}', zh: '会话（{time}）' },
  { case: 'opened directly, untitled and untimed', from: null, requests: oneRequest, content: untitledContent, en: 'Session', zh: '会话' },
  { case: 'opened directly, the content names it', from: null, requests: oneRequest, content: titledContent, en: 'Fix the flaky parser test', zh: 'Fix the flaky parser test' },
])('the session heading: $case', async ({ from, requests, content, en, zh }) => {
  for (const [language, shown] of [['en', en], ['zh', zh]] as const) {
    document.documentElement.lang = language;
    const expected = shown.replace('{time}', formatDateTime(when));
    road = installScriptedBridge(sessionReads(requests, content));
    // The reads of the cases before that were never answered are still under way.
    const before = inFlight();
    // A row of another session opened before carries nothing to this one.
    carrySession(from ?? { ...row('Another session'), id: 'sess-999' });
    await act(() => render(<SessionDetails sessionId="sess-001" plans={new Map()} />, document.body));
    if (requests !== never && content !== never) {
      await eventually(() => expect(road?.calls.filter((each) => each.args.includes('"view":"content"'))).toHaveLength(1));
      await eventually(() => expect(inFlight()).toBe(before));
    }
    await eventually(() => expect(document.getElementById('session-title')?.textContent).toBe(expected));
    render(null, document.body);
    road.remove();
  }
});

test('an untitled row of the list names the session by its time, not its id', () => {
  render(<SessionRows rows={[row(null), { ...row('Named'), id: 'sess-002' }]} />, document.body);
  expect([...document.querySelectorAll('#session-list strong')].map((each) => each.textContent)).toEqual([
    `Session of ${formatDateTime(when)}`,
    'Named',
  ]);
});

test('the session id stays under Details', async () => {
  road = installScriptedBridge(sessionReads(answered({ session_id: 'sess-001' }), never));
  await act(() => render(<SessionDetails sessionId="sess-001" plans={new Map()} />, document.body));
  await eventually(() => expect(document.querySelector('#session-requests details.details-fold')).not.toBeNull());
  expect(document.querySelector('#session-requests details.details-fold')?.textContent).toContain('sess-001');
  expect(document.getElementById('session-title')?.textContent).toBe('Session');
});

test('a session opened from a table of sessions keeps the name the table showed', async () => {
  road = installScriptedBridge(sessionReads(never, never));
  const summaries = sessionSummaries({ items: [{ session_id: 'sess-001', started_at_ms: when }] });
  render(<SessionTable sessions={summaries} plans={new Map()} />, document.body);
  const shown = document.querySelector('tr[data-session="sess-001"] a')?.textContent;
  expect(shown).toBe(`Session of ${formatDateTime(when)}`);
  document.querySelector<HTMLAnchorElement>('tr[data-session="sess-001"] a')?.click();
  render(null, document.body);
  await act(() => render(<SessionDetails sessionId="sess-001" plans={new Map()} />, document.body));
  expect(document.getElementById('session-title')?.textContent).toBe(shown);
});

test('a session page says who ran the session, when, and what it cost, each under its label', async () => {
  const listed = answered({
    items: [{
      session_id: 'sess-001', title: 'Fix the flaky parser test', agent_id: 'agent_claude_default', plan_id: 'plan-saver',
      started_at_ms: when, request_count: 3, model_switches: 1, estimated_cost: { amount: '0.05', currency: 'USD' },
    }],
  });
  const reads = sessionReads(oneRequest, titledContent);
  for (const [language, labels] of [
    ['en', ['Agent', 'Plan', 'Model', 'Started', 'Requests', 'Switches', 'Estimated cost']],
    ['zh', ['Agent', '方案', '模型', '开始时间', '请求', '切换', '估算费用']],
  ] as const) {
    document.documentElement.lang = language;
    road = installScriptedBridge((command, args) => (args.includes('"view":"sessions"') ? listed : reads(command, args)));
    await act(() => render(<SessionDetails sessionId="sess-001" plans={new Map([['plan-saver', 'Saver']])} />, document.body));
    await eventually(() => expect(document.getElementById('session-facts')).not.toBeNull());
    const facts = [...document.querySelectorAll('#session-facts > div')];
    expect(facts.map((each) => each.querySelector('dt')?.textContent)).toEqual(labels);
    const shown = Object.fromEntries(facts.map((each) => [each.getAttribute('data-fact'), each.querySelector('dd')?.textContent]));
    expect(shown).toMatchObject({ agent: 'Claude Code', plan: 'Saver', started: formatDateTime(when), requests: '3', switches: '1' });
    expect(shown['cost']).toContain('0.05');
    expect(document.getElementById('session-facts')?.textContent).not.toMatch(/agent_claude_default|plan-saver|sess-001/);
    render(null, document.body);
    road.remove();
  }
});
