// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import { fakeBridge, settle, until } from './fake-bridge';
import { TaskDetail, runNote } from './tasks';
import { messageTables } from '../../texts';
import type { WorkerRun } from '../../client/agents';

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
});

const run =
  '{"task_id":"task-3","run_id":"run-3a","state":"failed","state_revision":18446744073709551615,"cleanup":"residual","result_available":false}';

test('a residue is cleaned up only after the explicit confirm, with the exact revision', async () => {
  const sent = fakeBridge({
    worker_task_status: `{"status":"ok","data":{"schema":"norvane.delegation-get/v1","task":{"task_id":"task-3","latest_run_id":"run-3a","run":${run}}}}`,
    worker_task_read: '{"status":"ok","data":{"run_id":"run-3a","text":"","has_more":false}}',
    worker_task_confirm_residual: `{"status":"ok","data":${run.replace('"residual"', '"residual_acknowledged"')}}`,
  });
  render(<TaskDetail taskId="task-3" />, document.body);
  await until(() => document.querySelector('#clean-residual') !== null);

  (document.querySelector('#clean-residual') as HTMLButtonElement).click();
  await settle();
  expect(sent.map(([command]) => command)).not.toContain('worker_task_confirm_residual');

  (document.querySelector('#clean-residual-confirm') as HTMLButtonElement).click();
  await until(() => sent.some(([command]) => command === 'worker_task_confirm_residual'));
  const [, text] = sent.find(([command]) => command === 'worker_task_confirm_residual') ?? ['', ''];
  expect(text).toMatch(/^\{"input":\{"run_id":"run-3a","expected_revision":18446744073709551615,"idempotency_key":"residual-[0-9a-f]{32}","user_confirmed":true\}\}$/);
  await until(() => document.querySelector('#clean-residual') === null);
});

test('a refusal inside the envelope is shown by its code', async () => {
  fakeBridge({
    worker_task_status: '{"status":"error","data":null,"error":{"code":"WORKER_NOT_FOUND","retryable":false}}',
  });
  render(<TaskDetail taskId="task-9" />, document.body);
  await until(() => document.querySelector('.failure[data-code="WORKER_NOT_FOUND"]') !== null);
});

// The page's own questions about a run name their act on the button that answers yes, in both languages.
test.each([
  ['en', 'Start a new run'],
  ['zh', '开始新的运行'],
])('in %s a continuation is confirmed with "%s"', async (language, label) => {
  document.documentElement.lang = language;
  fakeBridge({
    worker_task_status: `{"status":"ok","data":{"schema":"norvane.delegation-get/v1","task":{"task_id":"task-3","latest_run_id":"run-3a","run":${run.replace('"residual"', '"done"')}}}}`,
    worker_task_read: '{"status":"ok","data":{"run_id":"run-3a","text":"","has_more":false}}',
  });
  render(<TaskDetail taskId="task-3" />, document.body);
  await until(() => document.querySelector('.continue-task textarea') !== null);
  const goal = document.querySelector('.continue-task textarea') as HTMLTextAreaElement;
  goal.value = 'Try again with the fix';
  goal.dispatchEvent(new Event('input'));
  await settle();
  (document.querySelector('#continue-task') as HTMLButtonElement).click();
  await until(() => document.querySelector('#continue-task-confirm') !== null);
  expect(document.querySelector('#continue-task-confirm')?.textContent).toBe(label);
  document.documentElement.lang = 'en';
});

// Every state a run can be in reads as words in both languages, never as the daemon's name for it.
test.each(['accepted', 'preparing', 'running', 'cancelling', 'succeeded', 'failed', 'cancelled', 'unknown'])('the run state %s has words', (state) => {
  for (const language of ['en', 'zh'] as const) {
    const text = (messageTables[language] as Record<string, string>)[`agents_run_${state}`];
    expect(text, language).toBeTruthy();
    expect(text).not.toContain('_');
  }
});

// "The run is being cancelled." is said of the run it was asked for while that run goes on, and of a run the
// daemon shows stopping; a run continued after the stop starts without it.
test.each<[string, string, string | null, boolean]>([
  ['the run whose stop was asked, still going', 'running', 'run-3a', true],
  ['the run whose stop was asked, now ended', 'cancelled', 'run-3a', false],
  ['a fresh run after a stop of the one before', 'accepted', 'run-3z', false],
  ['a run the daemon shows stopping', 'cancelling', null, true],
  ['a run nobody asked to stop', 'running', null, false],
])('%s', (_name, state, askedFor, said) => {
  const shown: WorkerRun = { task_id: 'task-3', run_id: 'run-3a', state, state_revision: 1 };
  expect(runNote(shown, askedFor) === 'agents_cancel_sent').toBe(said);
});

test('a continued run shows its own state in words and none of the earlier output', async () => {
  fakeBridge({
    worker_task_status:
      '{"status":"ok","data":{"schema":"norvane.delegation-get/v1","task":{"task_id":"task-3","latest_run_id":"run-3b","run":{"task_id":"task-3","run_id":"run-3b","continued_from":"run-3a","state":"accepted","state_revision":1}}}}',
    worker_task_read: '{"status":"ok","data":{"run_id":"run-3b","text":"","has_more":false}}',
  });
  render(<TaskDetail taskId="task-3" />, document.body);
  await until(() => document.querySelector('[data-fact="run-state"]') !== null);
  expect(document.querySelector('[data-fact="run-state"]')?.textContent).toBe('Accepted, waiting to start');
  expect(document.querySelector('[data-fact="run-continues"]')?.textContent).toBe('A new run that continues the one before');
  expect(document.querySelector('.run-facts')?.textContent).not.toContain('Revision');
  expect(document.body.textContent).not.toContain('The run is being cancelled.');
  await until(() => document.querySelector('.run-output p')?.textContent === 'Nothing written yet.');
});

// A failed run says where and why in words; a stage or error the page does not know stands as the daemon wrote it.
test.each([
  ['en', 'prompt', 'prompt_failed', 'While working on the task: the agent could not finish the task'],
  ['zh', 'prompt', 'prompt_failed', '执行任务时：Agent 未能完成任务'],
  ['en', 'authentication', 'permission_denied', 'While signing in: permission was denied'],
  ['en', 'warp_drive', 'overheated', 'warp_drive: overheated'],
])('a failed run in %s, %s and %s', async (language, stage, error, said) => {
  document.documentElement.lang = language;
  fakeBridge({
    worker_task_status: JSON.stringify({
      status: 'ok',
      data: {
        schema: 'norvane.delegation-get/v1',
        task: { task_id: 'task-4', latest_run_id: 'run-4a', run: { task_id: 'task-4', run_id: 'run-4a', state: 'failed', state_revision: 2, failure: { stage, error } } },
      },
    }),
    worker_task_read: '{"status":"ok","data":{"run_id":"run-4a","text":"","has_more":false}}',
  });
  render(<TaskDetail taskId="task-4" />, document.body);
  await until(() => document.querySelector('[data-fact="failure"]') !== null);
  expect(document.querySelector('[data-fact="failure"]')?.textContent).toBe(said);
  document.documentElement.lang = 'en';
});

test('every stage and error a run can fail with has words in both languages', () => {
  const stages = ['preparation', 'spawn', 'initialize', 'authentication', 'session_new', 'session_load', 'session_resume', 'mode_selection', 'model_selection', 'prompt'];
  const errors = ['invalid_arguments', 'permission_denied', 'deadline_exceeded', 'cancelled', 'busy', 'capacity_exceeded', 'conflict', 'not_found',
    'capability_unavailable', 'dependencies_missing', 'dependencies_invalid', 'dependencies_unavailable', 'dependency_check_failed', 'resume_unavailable',
    'content_unavailable', 'storage_unavailable', 'protocol_failed', 'prompt_failed'];
  for (const language of ['en', 'zh'] as const) {
    const table = messageTables[language] as Record<string, string>;
    for (const key of [...stages.map((each) => `agents_run_stage_${each}`), ...errors.map((each) => `agents_run_error_${each}`)]) {
      expect(table[key], `${language} ${key}`).toBeTruthy();
    }
  }
});
