import { describe, expect, test } from 'vitest';

import type { DependenciesView, WorkerRun } from '../../client/agents';
import { LosslessNumber } from '../../client/json';
import {
  type ContinueForm,
  continueInput,
  continueProblem,
  envelopeFailure,
  freshKey,
  residualPending,
  runActive,
  secondsLeft,
  selectionRequest,
} from './worker-rules';

const form: ContinueForm = {
  goal: 'Fix the test',
  context: '',
  constraints: '',
  acceptance_criteria: '',
  cwd: '/home/dev/project',
  permission_policy: 'deny_all',
  run_timeout_secs: 600,
};

describe('continuing a task', () => {
  test.each<[string, Partial<ContinueForm>, string | null]>([
    ['a usable form', {}, null],
    ['a blank goal', { goal: '  \n' }, 'goal'],
    ['a NUL character', { context: 'a\u0000b' }, 'goal'],
    ['texts over 256 KiB together', { context: 'x'.repeat(262144) }, 'too_long'],
    ['no working folder', { cwd: '' }, null],
    ['a relative folder', { cwd: 'project' }, 'cwd'],
    ['a folder with a line break', { cwd: '/a\nb' }, 'cwd'],
    ['no time', { run_timeout_secs: 0 }, 'timeout'],
    ['a day', { run_timeout_secs: 86400 }, null],
    ['over a day', { run_timeout_secs: 86401 }, 'timeout'],
  ])('%s', (_name, change, problem) => {
    expect(continueProblem({ ...form, ...change })).toBe(problem);
  });

  test('the request always names its permission policy, and leaves out an empty folder', () => {
    const input = continueInput('task-7', 'run-7b', { ...form, cwd: '' }, 'continue-1');
    expect(input).toEqual({
      schema: 'norvane.worker-continue-request/v1',
      task_id: 'task-7',
      expected_latest_run_id: 'run-7b',
      permission_policy: 'deny_all',
      run_timeout_secs: 600,
      input: { goal: 'Fix the test', context: '', constraints: '', acceptance_criteria: '' },
      submission_key: 'continue-1',
    });
  });

  test('fresh keys are valid keys and differ', () => {
    const first = freshKey('cancel');
    expect(first).toMatch(/^cancel-[0-9a-f]{32}$/);
    expect(freshKey('cancel')).not.toBe(first);
  });
});

describe('runs', () => {
  const run = (state: string, cleanup?: string): WorkerRun => ({ task_id: 't', run_id: 'r', state, state_revision: 1, ...(cleanup ? { cleanup } : {}) });
  test.each<[string, string | undefined, boolean, boolean]>([
    ['running', 'pending', true, false],
    ['queued', undefined, true, false],
    ['succeeded', 'complete', false, false],
    ['failed', 'residual', false, true],
    ['failed', 'residual_acknowledged', false, false],
    ['cancelled', 'residual_pending', false, true],
  ])('%s with clean-up %s: active %s, residue to confirm %s', (state, cleanup, active, residual) => {
    expect(runActive(run(state, cleanup))).toBe(active);
    expect(residualPending(run(state, cleanup))).toBe(residual);
  });

  test('an envelope that carries an error is shown by it; one with data is not a failure', () => {
    const refused = { status: 'error', error: { code: 'WORKER_NOT_FOUND', retryable: false } };
    expect(envelopeFailure(refused)).toEqual({ source: 'backend', envelope: refused });
    expect(envelopeFailure({ status: 'ok', data: { tasks: [] }, error: null })).toBeNull();
  });
});

describe('dependency selection', () => {
  const view: DependenciesView = { selection_revisions: [{ harness: 'codex_cli', revision: new LosslessNumber('18446744073709551614') }] };
  test.each<[string, { cli: string; adapter: string; node: string }, Record<string, unknown> | null]>([
    ['codex_cli', { cli: '/bin/codex', adapter: '/bin/acp', node: '' }, { harness: 'codex_cli', adapter_path: '/bin/acp', cli_path: '/bin/codex' }],
    ['codex_cli', { cli: '/bin/codex', adapter: '', node: '' }, null],
    ['claude_code', { cli: '/bin/claude', adapter: '/bin/acp', node: '/bin/node' }, { adapter_path: '/bin/acp', node_path: '/bin/node', expected_selection_revision: 0 }],
    ['pi', { cli: '/bin/pi', adapter: '/ignored', node: '/bin/node' }, { harness: 'pi', cli_path: '/bin/pi', node_path: '/bin/node' }],
    ['pi', { cli: '/bin/pi', adapter: '', node: '' }, null],
    ['opencode', { cli: ' /bin/opencode ', adapter: '/x', node: '/y' }, { harness: 'opencode', cli_path: '/bin/opencode', expected_selection_revision: 0 }],
    ['qoder_cli', { cli: '', adapter: '', node: '' }, null],
  ])('%s with %j', (harness, paths, expected) => {
    const request = selectionRequest(view, harness, paths);
    if (expected === null) {
      expect(request).toBeNull();
      return;
    }
    expect(request).toMatchObject(expected);
    if (harness === 'pi' || harness === 'opencode') expect(request).not.toHaveProperty('adapter_path');
    if (harness === 'opencode') expect(request).not.toHaveProperty('node_path');
  });

  test('the selection revision goes back with its exact digits', () => {
    const request = selectionRequest(view, 'codex_cli', { cli: '/c', adapter: '/a', node: '' });
    expect(request?.expected_selection_revision).toEqual(new LosslessNumber('18446744073709551614'));
  });

  test.each<[string, number, number]>([
    ['a full minute', 60000, 60],
    ['part of a second', 1, 1],
    ['the very instant', 0, 0],
    ['past', -5, 0],
  ])('seconds left: %s', (_name, ahead, seconds) => {
    expect(secondsLeft(1_000_000 + ahead, 1_000_000)).toBe(seconds);
  });
});
