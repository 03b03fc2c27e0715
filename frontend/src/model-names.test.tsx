// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';

import { RecentSessions } from './areas/home/activity';
import { SessionList } from './areas/sessions/session-list';
import { RecordFacts } from './areas/sessions/session-views';
import { type ScriptedBridge, answered, installScriptedBridge, refused } from './components/scripted-bridge';
import { SessionTable, sessionSummaries } from './components/usage-views';
import { readModelNames } from './names';
import { eventually } from './testing/eventually';
import { shown } from './testing/shown';

// The directory as a search finds it: every record whose key or name holds the search.
const directory = [
  { kind: 'model_metadata', key: 'brook-2', origin: 'website_cache', qualification: 'qualified', value: { display_name: 'Brook 2' } },
  { kind: 'model_metadata', key: 'brook-2-code', origin: 'website_cache', qualification: 'qualified', value: { display_name: 'Brook 2 Code' } },
  { kind: 'model_metadata', key: 'bare-1', origin: 'embedded', qualification: 'restricted', value: null },
];

function directoryAnswer(args: string) {
  const search = String((JSON.parse(args) as { input: { search: string | null } }).input.search ?? '');
  if (search === 'broken-1') return refused('DAEMON_UNAVAILABLE');
  const records = directory.filter((record) => record.key.includes(search));
  return answered({ snapshot: { generation: 1, data_revision: 1, data_digest: 'sha256:0' }, records, total: records.length, next_cursor: null, complete: true });
}

const sessions = {
  items: [
    { session_id: 's1', title: 'Fix the parser', agent_id: 'agent_claude_default', plan_id: 'plan-main', native_model: 'brook-2', started_at_ms: 1765900000000 },
    { session_id: 's2', title: 'Tidy up', agent_id: 'agent_codex_default', plan_id: 'plan-main', native_model: 'brook-2', started_at_ms: 1765800000000 },
    { session_id: 's3', title: 'Read the logs', native_model: 'unknown-9', started_at_ms: 1765700000000 },
  ],
  next_cursor: null,
};

let bridge: ScriptedBridge | null = null;

function install(extra: Record<string, unknown> = {}) {
  bridge = installScriptedBridge((command, args) => {
    if (command === 'list_model_metadata') return directoryAnswer(args);
    if (command in extra) return answered(extra[command]);
    return refused('NOT_SCRIPTED');
  });
  return bridge;
}

afterEach(() => {
  bridge?.remove();
  bridge = null;
});

const searches = (road: ScriptedBridge) =>
  road.calls.filter((call) => call.command === 'list_model_metadata').map((call) => (JSON.parse(call.args) as { input: { search: string } }).input.search);

test('a model is named by the directory record with exactly its id; other ids and failed reads are left out', async () => {
  const road = install();
  const names = await readModelNames(['brook-2', 'bare-1', 'unknown-9', 'broken-1', 'brook-2']);
  expect([...names]).toEqual([['brook-2', 'Brook 2']]);
  expect(searches(road)).toEqual(['brook-2', 'bare-1', 'unknown-9', 'broken-1']);
});

test("Home's recent sessions name the model, with no id in a tooltip; a model without a name shows as typed", async () => {
  const road = install();
  const root = shown(<RecentSessions view={{ status: 'ready', value: sessions as never }} plans={new Map([['plan-main', 'Main']])} />);
  await eventually(() => expect(root.querySelector('[data-session="s1"] small')?.textContent).toContain('Brook 2'));
  const parts = [...root.querySelectorAll('[data-session="s1"] small [data-supplied]')].map((part) => [part.textContent, part.getAttribute('title')]);
  expect(parts).toEqual([
    ['Claude Code', null],
    ['Main', null],
    ['Brook 2', null],
  ]);
  expect(root.querySelector('[data-session="s1"] code')).toBeNull();
  // A model the directory does not know keeps its id, as the agent typed it.
  expect(root.querySelector('[data-session="s3"] small code')?.textContent).toBe('unknown-9');
  // One search for each model shown, however many sessions used it.
  expect(searches(road).sort()).toEqual(['brook-2', 'unknown-9']);
});

test('the sessions list, the analysis table and a session record name the model', async () => {
  install({ observation_read: sessions });
  const list = shown(<SessionList plans={new Map([['plan-main', 'Main']])} />);
  await eventually(() => expect(list.querySelector('[data-session="s1"] small')?.textContent).toContain('Brook 2'));
  const titles = [...list.querySelectorAll('[data-session="s1"] small [data-supplied]')].map((part) => [part.textContent, part.getAttribute('title')]);
  expect(titles).toEqual([
    ['Claude Code · Main', null],
    ['Brook 2', null],
  ]);
  expect(list.querySelector('[data-session="s3"] small code')?.textContent).toBe('unknown-9');

  const table = shown(<SessionTable sessions={sessionSummaries(sessions)} plans={new Map()} models={new Map([['brook-2', 'Brook 2']])} />);
  const cell = table.querySelectorAll('tbody tr')[0]!.querySelectorAll('td')[3]!;
  expect([cell.textContent, cell.querySelector('[title]'), cell.querySelector('code')]).toEqual(['Brook 2', null, null]);

  const record = shown(<RecordFacts record={sessions.items[0]!} plans={new Map()} />);
  await eventually(() => expect(record.querySelector('[data-fact="native_model"]')?.textContent).toBe('Brook 2'));
  expect(record.querySelector('[data-fact="native_model"] [title]')).toBeNull();
});
