// The agents' commands: the agent snapshot, settings changes and their retry, checks, the previous
// routing, the Codex desktop launch, and the delegated tasks with their dependencies, executors and plans.
import { call } from './call';
import type { Json } from './json';

export type FacetIntent<Settings> =
  | { intent: 'keep' }
  | { intent: 'configure'; settings: Settings }
  | { intent: 'restore'; restore_point_ref: string };

export type AccessTokenIntent = { intent: 'keep' } | { intent: 'regenerate' } | { intent: 'set'; input_slot: string };

export type PlanSelection = { kind: 'preserve_native' } | { kind: 'plan'; plan_id: string };

// An agent's model selection, tagged by "mode"; the page builds the modes it offers and carries the
// others unchanged.
export type ModelSelection =
  | { mode: 'codex_default'; native_model_mode: string; fixed_models: Json[]; allowed_plan_ids: string[]; default_selection: Json }
  | { mode: 'claude_launcher'; surfaces: string[]; fixed_models: Json[]; preset_mappings: Record<'opus' | 'sonnet' | 'haiku', PlanSelection> }
  | { mode: 'hermes_default'; plan_id: string; protocol: string }
  | { mode: 'opencode_additional' | 'dsh_additional' | 'pi_additional' | 'qoder_additional'; allowed_plan_ids: string[]; [member: string]: Json }
  | { mode: string; [member: string]: Json };

export interface NativeTarget {
  kind: string;
  config_root?: string;
}

export interface AgentSettingsSpec {
  schema_version: { major: number; minor: number };
  context_id: string;
  native_target?: NativeTarget;
  management_skill?: FacetIntent<Record<string, never>>;
  model: FacetIntent<ModelSelection>;
  collaboration: FacetIntent<{ trigger_mode: string }>;
  restore_native_model?: string;
  protected_native_model_ids?: string[];
  access_token: AccessTokenIntent;
}

export interface SurfaceResult {
  surface: string;
  applied_revision: Json;
  state: string;
  reason_code?: string | null;
}

export interface LiveCheckTarget {
  context_id: string;
  surface: string;
  expected_applied_revision: Json;
  client_model_ids: string[];
}

export interface FacetStatus {
  schema?: string;
  state?: string;
  operation_id?: string | null;
  operation_state?: string | null;
  restore_point_ref?: string | null;
  current_selection?: Json;
}

// The model settings status of one agent context, as the daemon reports it.
export interface AgentModelSettings {
  schema?: string;
  context_id?: string;
  state?: string;
  operation_id?: string | null;
  operation_state?: string | null;
  restore_point_ref?: string | null;
  applied_revision?: Json;
  surface_results?: SurfaceResult[];
  live_check_targets?: LiveCheckTarget[];
  model_verified?: boolean;
  current_selection?: ModelSelection | null;
  protected_native_model_ids?: string[];
  collaboration?: FacetStatus | null;
  management_skill?: FacetStatus | null;
  native_adapter?: { next_action?: string | null; resources_installed?: boolean } | null;
}

export interface AgentPlan {
  agent_plan_id?: string;
  model_alias?: string;
  display_name?: string;
  [member: string]: Json | undefined;
}

export interface PlanCatalog {
  plans?: AgentPlan[];
  drafts?: Json[];
}

export interface AgentEntry {
  agent_id: string;
  version?: string;
  configuration_state?: string;
  available_surfaces?: string[];
  context_id?: string | null;
  native_target?: NativeTarget;
  settings?: AgentModelSettings | null;
  status_error?: string | null;
  codex_desktop?: { codex_home?: string; user_data?: string } | null;
  codex_access?: Json;
  native_model_catalog?: Json;
}

export interface AgentSnapshot {
  agents: AgentEntry[];
  plans: PlanCatalog;
  trusted_authority: boolean;
}

export interface MutationOutcome {
  state: string;
  operation: Json;
}

export interface AgentPreview {
  schema?: string;
  spec?: AgentSettingsSpec;
  applicable?: boolean;
  blockers?: Json[];
  model_effect?: Json;
  collaboration_effect?: Json;
  resident_service?: { login_item_required?: boolean; login_item_removal_required?: boolean };
}

export interface AgentOutcome {
  preview: AgentPreview;
  mutation: MutationOutcome | null;
}

export interface AgentSettingsInput {
  spec: AgentSettingsSpec;
  language: 'en' | 'zh';
  custom_token?: string;
}

export interface AgentCheckInput {
  agent_id: string;
  language: 'en' | 'zh';
  scope?: 'native_authentication' | 'collaboration' | 'live';
  target?: LiveCheckTarget;
}

export interface AgentCheckCompletion {
  accepted: boolean;
  scope: string;
  model_call: boolean;
  state?: string | null;
  call_count: Json;
  requested_call_count: Json;
}

export type PreviousRouting =
  | { status: 'available'; spec: AgentSettingsSpec; current_operation: string; restored_from: Record<string, string> }
  | { status: 'unavailable'; reason: string; restore_is_separate: boolean };

export function agentSnapshot(contextId: string | null = null) {
  return call<AgentSnapshot>('agent_snapshot', { contextId, nativeTargets: null });
}

export function previewAgentSettings(input: AgentSettingsInput) {
  return call<AgentOutcome>('preview_agent_settings', { input });
}

export function retryAgentSettings(input: { schema: string; context_id: string; operation_id: string }) {
  return call<Json>('retry_agent_settings', { input });
}

export function checkAgentAuthentication(input: AgentCheckInput) {
  return call<boolean>('check_agent_authentication', { input });
}

export function checkAgentLive(input: AgentCheckInput) {
  return call<AgentCheckCompletion>('check_agent_live', { input });
}

export function previewAgentPreviousRouting(input: { agent: string; presets: string[] }) {
  return call<PreviousRouting>('preview_agent_previous_routing', { input });
}

export function launchCodexDesktop(contextId: string) {
  return call<{ preserved_skills: Json }>('launch_codex_desktop', { contextId });
}

// The delegated tasks' commands answer the daemon's whole envelope: its data, or its error.
export interface WorkerEnvelope<Data> {
  status?: string;
  data?: Data | null;
  error?: { code?: string; retryable?: boolean } | null;
  [member: string]: Json | Data | undefined;
}

export interface WorkerRun {
  task_id: string;
  run_id: string;
  ordinal?: number;
  continued_from?: string | null;
  executor?: { harness?: string | null; display_name?: string | null };
  state: string;
  state_revision: Json;
  cleanup?: string;
  result_available?: boolean;
  failure?: { stage?: string; error?: string } | null;
  scope?: { canonical_cwd?: string; permission_policy?: string };
}

export interface WorkerTask {
  task_id: string;
  title?: string | null;
  brief?: string | null;
  plan_id?: string | null;
  latest_run_id?: string | null;
  run?: WorkerRun | null;
  created_at_ms?: Json;
}

export interface WorkerList {
  tasks: WorkerTask[];
  next_cursor?: string | null;
}

export interface WorkerRead {
  run_id: string;
  run_state?: string;
  text: string;
  next_cursor?: string | null;
  has_more?: boolean;
}

export interface WorkerResult {
  run?: WorkerRun;
  text: string;
  next_offset?: Json;
  incomplete?: boolean;
}

export type PermissionPolicy = 'approve_all' | 'approve_reads' | 'deny_all';

export interface WorkerContinueInput {
  schema: 'norvane.worker-continue-request/v1';
  task_id: string;
  expected_latest_run_id: string;
  cwd?: string;
  permission_policy: PermissionPolicy;
  run_timeout_secs: number;
  input: { goal: string; context: string; constraints: string; acceptance_criteria: string };
  submission_key: string;
}

export function workerTaskList(input: { title?: string; cursor?: string; limit?: number }) {
  return call<WorkerEnvelope<WorkerList>>('worker_task_list', { input });
}

export function workerTaskStatus(input: { task_id?: string; run_id?: string }) {
  return call<WorkerEnvelope<{ task: WorkerTask }>>('worker_task_status', { input });
}

export function workerTaskWait(input: { run_id: string; after_revision?: Json; wait_timeout_secs: number }) {
  return call<WorkerEnvelope<{ run: WorkerRun; changed: boolean; timed_out: boolean }>>('worker_task_wait', { input });
}

export function workerTaskRead(input: { run_id: string; cursor?: string; max_bytes?: number }) {
  return call<WorkerEnvelope<WorkerRead>>('worker_task_read', { input });
}

export function workerTaskResult(input: { run_id: string; offset?: Json; max_bytes?: number }) {
  return call<WorkerEnvelope<WorkerResult>>('worker_task_result', { input });
}

export function workerTaskCancel(input: { run_id: string; idempotency_key: string; reason: string }) {
  return call<WorkerEnvelope<{ run: WorkerRun }>>('worker_task_cancel', { input });
}

export function workerTaskContinue(input: WorkerContinueInput) {
  return call<WorkerEnvelope<{ task_id: string; run_id: string; state: string }>>('worker_task_continue', { input });
}

export function workerTaskConfirmResidual(input: {
  run_id: string;
  expected_revision: Json;
  idempotency_key: string;
  user_confirmed: true;
}) {
  return call<WorkerEnvelope<WorkerRun>>('worker_task_confirm_residual', { input });
}

export interface DependencyCandidate {
  harness: string;
  component: string;
  path: string;
  source?: string;
  state: string;
  reason_code?: string;
}

export interface DependencySelection {
  harness: string;
  adapter_path?: string;
  cli_path: string;
  node_path?: string;
}

export interface DependenciesView {
  selection_revisions?: { harness: string; revision: Json }[];
  candidates?: DependencyCandidate[];
  selected?: DependencySelection[];
  install_hints?: { harness: string; component: string; command?: string; reason_code?: string }[];
}

export interface DependencySelectRequest extends DependencySelection {
  expected_selection_revision: Json;
}

export function workerDependenciesDiscover(input: { harness?: string }) {
  return call<WorkerEnvelope<DependenciesView>>('worker_dependencies_discover', { input });
}

export function workerDependenciesSelectPrepare(input: DependencySelectRequest) {
  return call<{ confirmation_id: string; selection: DependencySelectRequest; expires_at_ms: Json }>(
    'worker_dependencies_select_prepare',
    { input },
  );
}

export function workerDependenciesSelectConfirm(input: { confirmation_id: string }) {
  return call<WorkerEnvelope<DependenciesView>>('worker_dependencies_select_confirm', { input });
}

export function workerDependenciesSelectCancel(input: { confirmation_id: string }) {
  return call<null>('worker_dependencies_select_cancel', { input });
}

export interface ExecutorCapability {
  state: string;
  reason?: string;
}

export interface ExecutorAvailability extends ExecutorCapability {
  harness: string;
  start_approve_all?: ExecutorCapability;
  cancel?: ExecutorCapability;
  continue_session?: ExecutorCapability;
  restricted_policy?: ExecutorCapability;
}

export function workerExecutorAvailability() {
  return call<{ executors: ExecutorAvailability[] }>('worker_executor_availability');
}

export interface WorkPlan {
  agent_plan_id: string;
  alias?: string;
  display_name?: string;
  purpose?: string;
  harness?: string;
  protocol?: string;
  availability: string;
  reason?: string | null;
}

export function workerTaskPlans() {
  return call<WorkerEnvelope<{ plans: WorkPlan[] }>>('worker_task_plans', { input: {} });
}
