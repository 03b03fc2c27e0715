// The rules the delegated-task and dependency forms follow before anything is sent: which runs are still
// going, when a run's residue may be cleaned up, the continue request, the launch form of each harness,
// and the 60 seconds a prepared selection stays valid.
import type {
  DependenciesView,
  DependencySelectRequest,
  PermissionPolicy,
  WorkerContinueInput,
  WorkerEnvelope,
  WorkerRun,
} from '../../client/agents';
import type { BackendFailure } from '../../client/failure';
import { type Json, approximate } from '../../client/json';

const finished = new Set(['succeeded', 'failed', 'cancelled', 'canceled', 'timed_out', 'interrupted', 'abandoned']);

export function runActive(run: WorkerRun | null | undefined): boolean {
  return !!run && !finished.has(run.state);
}

// A residue waits for the user's clean-up until it was acknowledged.
export function residualPending(run: WorkerRun | null | undefined): boolean {
  return !!run && typeof run.cleanup === 'string' && run.cleanup.startsWith('residual') && run.cleanup !== 'residual_acknowledged';
}

// A fresh key for one change: letters and digits only, so it is a valid key and reference everywhere.
export function freshKey(prefix: string): string {
  const bytes = new Uint8Array(16);
  crypto.getRandomValues(bytes);
  return `${prefix}-${[...bytes].map((byte) => byte.toString(16).padStart(2, '0')).join('')}`;
}

export const permissionPolicies: readonly PermissionPolicy[] = ['approve_reads', 'approve_all', 'deny_all'];
export const defaultRunTimeout = 3600;
const taskTextLimit = 262144;

export interface ContinueForm {
  goal: string;
  context: string;
  constraints: string;
  acceptance_criteria: string;
  cwd: string;
  permission_policy: PermissionPolicy;
  run_timeout_secs: number;
}

const encoder = new TextEncoder();
const plainText = /^[^\u0000-\u001f\u007f-\u009f]*$/;

export type ContinueProblem = 'goal' | 'too_long' | 'cwd' | 'timeout' | null;

export function continueProblem(form: ContinueForm): ContinueProblem {
  if (form.goal.trim() === '') return 'goal';
  const texts = [form.goal, form.context, form.constraints, form.acceptance_criteria];
  if (texts.some((text) => text.includes('\u0000'))) return 'goal';
  if (texts.reduce((total, text) => total + encoder.encode(text).length, 0) > taskTextLimit) return 'too_long';
  if (form.cwd !== '' && (!form.cwd.startsWith('/') || !plainText.test(form.cwd) || encoder.encode(form.cwd).length > 4096)) return 'cwd';
  if (!Number.isInteger(form.run_timeout_secs) || form.run_timeout_secs < 1 || form.run_timeout_secs > 86400) return 'timeout';
  return null;
}

// The continue request: the permission policy always goes with it, never left to the daemon's default.
export function continueInput(taskId: string, latestRunId: string, form: ContinueForm, submissionKey: string): WorkerContinueInput {
  return {
    schema: 'norvane.worker-continue-request/v1',
    task_id: taskId,
    expected_latest_run_id: latestRunId,
    ...(form.cwd !== '' ? { cwd: form.cwd } : {}),
    permission_policy: form.permission_policy,
    run_timeout_secs: form.run_timeout_secs,
    input: { goal: form.goal, context: form.context, constraints: form.constraints, acceptance_criteria: form.acceptance_criteria },
    submission_key: submissionKey,
  };
}

export type Harness = 'codex_cli' | 'claude_code' | 'qoder_cli' | 'pi' | 'deepseek_harness' | 'opencode';
export const harnesses: readonly Harness[] = ['codex_cli', 'claude_code', 'qoder_cli', 'pi', 'deepseek_harness', 'opencode'];

// Which paths each harness is launched with: Codex and Claude through an adapter (Node optional), Pi
// through Node without an adapter, the others by their program alone.
export function launchForm(harness: string): { adapter: 'required' | 'none'; node: 'required' | 'optional' | 'none' } {
  if (harness === 'codex_cli' || harness === 'claude_code') return { adapter: 'required', node: 'optional' };
  if (harness === 'pi') return { adapter: 'none', node: 'required' };
  return { adapter: 'none', node: 'none' };
}

export function selectionRequest(
  view: DependenciesView,
  harness: string,
  paths: { cli: string; adapter: string; node: string },
): DependencySelectRequest | null {
  const form = launchForm(harness);
  if (paths.cli.trim() === '') return null;
  if (form.adapter === 'required' && paths.adapter.trim() === '') return null;
  if (form.node === 'required' && paths.node.trim() === '') return null;
  const revision = (view.selection_revisions ?? []).find((entry) => entry.harness === harness)?.revision ?? 0;
  return {
    harness,
    ...(form.adapter !== 'none' ? { adapter_path: paths.adapter.trim() } : {}),
    cli_path: paths.cli.trim(),
    ...(form.node !== 'none' && paths.node.trim() !== '' ? { node_path: paths.node.trim() } : {}),
    expected_selection_revision: revision,
  };
}

// Whole seconds left before a prepared selection expires; 0 once it has.
export function secondsLeft(expiresAtMs: Json, now: number): number {
  const left = approximate(expiresAtMs) - now;
  return Number.isFinite(left) && left > 0 ? Math.ceil(left / 1000) : 0;
}

// A refusal the daemon put in the envelope is shown as that refusal.
export function envelopeFailure(envelope: WorkerEnvelope<unknown>): BackendFailure | null {
  if (envelope.error && typeof envelope.error === 'object') {
    return { source: 'backend', envelope: envelope as BackendFailure['envelope'] };
  }
  return null;
}
