// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import type { Result } from '../client/failure';
import type { OperationView } from '../client/operations';
import { call } from '../client/call';
import { sendingConfirmed } from '../client/in-flight';
import { OperationTracker, sentNoteDelay, trackOperation, trackerDismissDelay, trackerInterval, trackerStep } from './operation-tracker';
import { type ScriptedBridge, answered, installScriptedBridge, refused } from './scripted-bridge';
import { messageTables } from '../texts';

const trackerView = (state: string, sequence = 1): OperationView => ({
  operation_id: 'op-1',
  state,
  sequence,
  cancellable: false,
  accepted_digest: 'sha256:a',
});

const native = (code: string): Result<OperationView | null> => ({ ok: false, failure: { source: 'native', code } });

test.each<[string, Result<OperationView | null>, string]>([
  ['a running operation is looked at again', { ok: true, value: trackerView('running') }, 'running'],
  ['succeeded is final', { ok: true, value: trackerView('succeeded') }, 'final'],
  ['needs_attention is final', { ok: true, value: trackerView('needs_attention') }, 'final'],
  ['rolled_back is final', { ok: true, value: trackerView('rolled_back') }, 'final'],
  ['nothing pending any more ends it', { ok: true, value: null }, 'final'],
  ['a stopped observation ends quietly', native('OBSERVATION_STOPPED'), 'quiet'],
  ['a stale snapshot asks to refresh', native('OPERATION_SNAPSHOT_STALE'), 'refresh'],
  ['another operation asks to refresh', native('OPERATION_IDENTITY_MISMATCH'), 'refresh'],
  ['a reused key asks to refresh', native('IDEMPOTENCY_KEY_REUSED'), 'refresh'],
  ['any other failure is shown', native('RESIDENT_UNAVAILABLE'), 'failed'],
])('%s', (_name, answer, kind) => {
  expect(trackerStep(answer).kind).toBe(kind);
});

let trackerRoad: ScriptedBridge | null = null;
let trackerHost: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  trackerHost = document.createElement('div');
  document.body.append(trackerHost);
});

afterEach(() => {
  render(null, trackerHost);
  trackerHost.remove();
  trackerRoad?.remove();
  vi.useRealTimers();
});

const settle = () => act(async () => {
  await vi.advanceTimersByTimeAsync(0);
});

test('follows the operation once a second, one look at a time, and ends with stop_observing and a fresh snapshot', async () => {
  const states = ['queued', 'running', 'succeeded'];
  trackerRoad = installScriptedBridge((command) => {
    if (command === 'observe_operation') {
      const state = states.shift() ?? 'succeeded';
      // The daemon takes longer than the interval to answer: no second look may start meanwhile.
      return new Promise((resolve) => setTimeout(() => resolve(answered(trackerView(state, 3 - states.length))), 1500));
    }
    return answered(null);
  });
  const reload = vi.fn();
  await act(() => render(<OperationTracker reload={reload} />, trackerHost));
  await act(() => trackOperation());
  for (let step = 0; step < 8; step += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(trackerInterval);
    });
  }
  const commands = trackerRoad.calls.map((entry) => entry.command);
  expect(commands).toEqual(['observe_operation', 'observe_operation', 'observe_operation', 'stop_observing']);
  expect(trackerRoad.mostOutstanding.get('observe_operation')).toBe(1);
  expect(reload).toHaveBeenCalledTimes(1);
  expect(trackerHost.querySelector('#operation-tracker')?.getAttribute('data-state')).toBe('succeeded');
});

test.each<[string, string, boolean]>([
  ['OBSERVATION_STOPPED', 'nothing', false],
  ['OPERATION_IDENTITY_MISMATCH', 'a refresh button', true],
])('%s shows %s and stops looking', async (code, _shown, offersRefresh) => {
  trackerRoad = installScriptedBridge(() => refused(code));
  const reload = vi.fn();
  await act(() => render(<OperationTracker reload={reload} />, trackerHost));
  await act(() => trackOperation());
  await settle();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3 * trackerInterval);
  });
  expect(trackerRoad.calls.map((entry) => entry.command)).toEqual(['observe_operation']);
  const refresh = trackerHost.querySelector<HTMLButtonElement>('#tracker-refresh');
  expect(refresh !== null).toBe(offersRefresh);
  expect(trackerHost.querySelector('#operation-tracker') !== null).toBe(offersRefresh);
  await act(() => refresh?.click());
  expect(reload).toHaveBeenCalledTimes(offersRefresh ? 1 : 0);
});

test('names the change by what it changes and keeps the operation id out of sight, tooltip included', async () => {
  trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answered(trackerView('succeeded')) : answered(null)));
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation({ text: 'tracker_plan_rename', name: 'Main' }));
  await settle();
  expect(trackerHost.querySelector('#tracker-change')?.textContent).toBe('Plan Main was renamed');
  expect(trackerHost.querySelector('#tracker-change [data-supplied]')?.textContent).toBe('Main');
  const state = trackerHost.querySelector('#tracker-state');
  expect(state?.textContent).toBe('Done');
  expect(state?.textContent).not.toContain('op-1');
  expect(trackerHost.querySelector('[title]:not(#tracker-close)')).toBeNull();
  expect(state?.getAttribute('data-operation')).toBe('op-1');
});

test('a change announced without a name reads as saving a change', async () => {
  trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answered(trackerView('running')) : answered(null)));
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation());
  await settle();
  expect(trackerHost.querySelector('#tracker-change')?.textContent).toBe('Saving your change');
});

test('a name the page words itself follows the language while the change is shown', async () => {
  trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answered(trackerView('running')) : answered(null)));
  let language = 'en';
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation({ text: 'tracker_agent_settings', name: () => (language === 'en' ? 'Codex desktop' : 'Codex 桌面版') }));
  await settle();
  expect(trackerHost.querySelector('#tracker-change')?.textContent).toBe('Changing the settings of Codex desktop');
  language = 'zh';
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  expect(trackerHost.querySelector('#tracker-change [data-supplied]')?.textContent).toBe('Codex 桌面版');
});

const shownTracker = () => trackerHost.querySelector('#operation-tracker');

// The heading says the change is under way while it is, and what was done once it went through: never an
// act under way above "Done".
test.each<[string, string, string, string]>([
  ['running', 'en', 'Changing the settings of Codex desktop', 'In progress'],
  ['succeeded', 'en', 'The settings of Codex desktop were changed', 'Done'],
  ['running', 'zh', '正在更改 Codex desktop 的设置', '进行中'],
  ['succeeded', 'zh', '已更改 Codex desktop 的设置', '已完成'],
])('a change %s in %s is headed %j above %j', async (state, language, heading, stateText) => {
  document.documentElement.lang = language;
  try {
    trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answered(trackerView(state)) : answered(null)));
    await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
    await act(() => trackOperation({ text: 'tracker_agent_settings', name: 'Codex desktop' }));
    await settle();
    expect(trackerHost.querySelector('#tracker-change')?.textContent).toBe(heading);
    expect(trackerHost.querySelector('#tracker-state')?.textContent).toBe(stateText);
  } finally {
    document.documentElement.lang = 'en';
  }
});

// Every change the tracker can be told of has its words for once it went through.
const notChanges = /^tracker_(waiting|sent_|close|ended|state_|budget_)|_done$/;
test.each(Object.keys(messageTables.en).filter((key) => key.startsWith('tracker_') && !notChanges.test(key)))(
  '%s has words for a change done',
  (key) => {
    for (const language of ['en', 'zh'] as const) expect(messageTables[language]).toHaveProperty(`${key}_done`);
  },
);

test.each<[string, string]>([
  ['a change that went through', 'succeeded'],
  ['a change after which nothing is pending', 'none'],
])('%s leaves by itself a few seconds after it is done', async (_name, state) => {
  trackerRoad = installScriptedBridge((command) =>
    command === 'observe_operation' ? answered(state === 'none' ? null : trackerView(state)) : answered(null),
  );
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation({ text: 'tracker_source_save', name: 'Alpha API' }));
  await settle();
  expect(shownTracker()?.getAttribute('data-outcome')).toBe('done');
  expect(trackerHost.querySelector('#tracker-change')?.textContent).toBe('Source Alpha API was saved');
  await act(async () => {
    await vi.advanceTimersByTimeAsync(trackerDismissDelay - 100);
  });
  expect(shownTracker()).not.toBeNull();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(200);
  });
  expect(shownTracker()).toBeNull();
});

test.each<[string, { ok: boolean; value: unknown }]>([
  ['needs attention', answered(trackerView('needs_attention'))],
  ['rolled back', answered(trackerView('rolled_back'))],
  ['a failed look', refused('RESIDENT_UNAVAILABLE')],
])('a change that ended %s stays until the user closes it', async (_name, answer) => {
  trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answer : answered(null)));
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation({ text: 'tracker_plan_rename', name: 'Main' }));
  await settle();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(10 * trackerDismissDelay);
  });
  expect(shownTracker()?.getAttribute('data-outcome')).toBe('failed');
  await act(() => trackerHost.querySelector<HTMLButtonElement>('#tracker-close')?.click());
  expect(shownTracker()).toBeNull();
});

test('a change that is still running stays and cannot be closed', async () => {
  trackerRoad = installScriptedBridge((command) => (command === 'observe_operation' ? answered(trackerView('running')) : answered(null)));
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  await act(() => trackOperation());
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3 * trackerDismissDelay);
  });
  expect(shownTracker()?.getAttribute('data-outcome')).toBe('busy');
  expect(trackerHost.querySelector('#tracker-close')).toBeNull();
});

test('a confirmed change that waits for the service says so in the corner until its answer comes', async () => {
  let answer: (value: ReturnType<typeof answered>) => void = () => undefined;
  trackerRoad = installScriptedBridge((command) =>
    command === 'save_change' ? new Promise((resolve) => (answer = resolve)) : answered(null),
  );
  await act(() => render(<OperationTracker reload={() => undefined} />, trackerHost));
  const saving = sendingConfirmed(() => call('save_change'));
  // A quick answer shows nothing; one that is slow to come is said to be awaited.
  await act(async () => {
    await vi.advanceTimersByTimeAsync(sentNoteDelay - 1);
  });
  expect(trackerHost.querySelector('#sent-change')).toBeNull();
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1);
  });
  expect(trackerHost.querySelector('#sent-change')).not.toBeNull();
  expect(trackerHost.textContent).toContain('Saving…');
  await act(async () => {
    answer(answered(null));
    await saving;
  });
  await settle();
  expect(trackerHost.querySelector('#sent-change')).toBeNull();
});
