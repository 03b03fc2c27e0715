// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../../testing/shown';
import { AnalysisAnswer } from './session-analysis';
import { SessionRecord } from './session-views';

const plans = new Map([['plan-main', 'Main']]);
const session = {
  session_id: 'sess-001',
  title: 'Fix the flaky parser test',
  plan_id: 'plan-main',
  agent_id: 'agent_claude_default',
  started_at_ms: 1765900000000,
  turns: [
    { role: 'user', text: 'The parser test fails one run in ten.' },
    { role: 'assistant', text: 'It reads past the buffer end; fixed.' },
    { role: 'critic', text: 'Looks right.' },
  ],
};

test('a session reads as a conversation with role labels, its plan and agent by name, its id under Details', () => {
  document.documentElement.lang = 'zh-CN';
  const root = shown(<SessionRecord value={session} plans={plans} />);
  expect([...root.querySelectorAll('.turn-role')].map((role) => role.textContent)).toEqual(['你', 'Agent', '其他']);
  expect(root.querySelector('[data-fact="plan_id"]')?.textContent).toBe('Main');
  expect(root.querySelector('[data-fact="agent_id"]')?.textContent).toBe('Claude Code');
  expect(root.querySelector('[data-fact="started_at_ms"]')?.textContent).toMatch(/^2025年12月\d+日/);
  const fold = root.querySelector('details')!;
  expect(fold.open).toBe(false);
  expect(fold.textContent).toContain('sess-001');
  const outside = root.textContent!.replace(fold.textContent!, '');
  expect(outside).not.toMatch(/session_id|plan_id|turns|role|1765900000000|\{/);
});

test.each<[string, unknown, string]>([
  ['a list of sessions', { items: [{ ...session, request_count: 3 }], next_cursor: null }, 'table'],
  ['an empty list', { items: [], next_cursor: null }, '#analysis-empty'],
  ['value figures', { requests: 3, estimated_cost: { amount: '1', currency: 'USD' } }, '.figures'],
  ['a session', session, '.conversation'],
])('an analysis answer holding %s has its view', (_name, value, selector) => {
  const root = shown(<AnalysisAnswer value={value} plans={plans} />);
  expect(root.querySelector(selector)).not.toBeNull();
  expect(root.textContent).not.toMatch(/next_cursor|null|\[\]/);
});

test.each([
  ['en', 'Nothing was recorded here for this request.'],
  ['zh-CN', '此请求在这里没有记录。'],
])('in %s an empty page of a request tab reads as a sentence, with no fold', (lang, sentence) => {
  document.documentElement.lang = lang;
  for (const value of [{ items: [], next_cursor: null }, { entries: [] }, []]) {
    const root = shown(<SessionRecord value={value} plans={plans} open />);
    expect(root.textContent).toBe(sentence);
    expect(root.querySelector('details')).toBeNull();
  }
});

test('a request shows its own id and its session id under Details, each by its label', () => {
  document.documentElement.lang = 'en';
  const root = shown(<SessionRecord value={{ request_id: 'sess-001.r1', session_id: 'sess-001', turns: [] }} plans={plans} open />);
  const lines = [...root.querySelectorAll('details dt')].map((term) => [term.textContent, term.nextElementSibling?.textContent]);
  expect(lines).toEqual(expect.arrayContaining([['Request id', 'sess-001.r1'], ['Session id', 'sess-001']]));
});
