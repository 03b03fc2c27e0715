// The smart-routing area's commands: renames, the plan editor with its live options and six actions, route
// references, the agents' current models, and the plan quality and trust reads.
import { call } from './call';
import type { Json } from './json';
import type { MutationOutcome } from './operations';

export type Language = 'en' | 'zh';

export interface RenameInput {
  plan_id: string;
  display_name: string;
  language: Language;
}

export interface RestoreInput {
  plan_id: string;
  language: Language;
}

export type PlanEditorMode = 'fixed_model' | 'smart_saving' | 'free_first' | 'custom_branches';

export interface CandidateSelection {
  binding_id: string;
  [member: string]: Json | undefined;
}

export interface JudgmentSettings {
  degree: { simple_threshold_millis: number; instructions: string; simple: string; complex: string };
  competence: { floor_millis: number; instructions: string; criteria: string[] };
  [member: string]: Json | undefined;
}

export interface ClassifierMode {
  kind: string;
  [member: string]: Json | undefined;
}

// One branch of custom routing: a task category with its condition, its models and, when it has one, its
// own judgment (null: the routing's judgment applies).
export interface RouteBranch {
  id: string;
  name: string;
  condition: string;
  candidates: CandidateSelection[];
  primary_candidates: CandidateSelection[];
  judgment: JudgmentSettings | null;
}

export interface BranchRoutingEditor {
  classifier: ClassifierMode;
  branches: RouteBranch[];
  default_branch_id: string;
  judgment: JudgmentSettings;
  reselect_on_user_message: boolean;
}

// What the user edits: the texts as typed and the settings of every mode side by side.
export interface PlanEditorState {
  schema: string;
  display_name: string;
  purpose: string;
  custom_alias?: string;
  mode: PlanEditorMode;
  follow_request_reasoning?: boolean;
  candidates: CandidateSelection[];
  smart: {
    economy: CandidateSelection[];
    primary: CandidateSelection[];
    judgment: JudgmentSettings;
    reselect_on_user_message: boolean;
    classifier: ClassifierMode;
    complex_keywords: string[];
  };
  free: { candidates: CandidateSelection[]; primary: CandidateSelection[]; primary_fallback: boolean };
  branch_routing?: BranchRoutingEditor;
  delegation_enabled: boolean;
  work?: { harness: string; protocol: string };
  requirements: {
    tool: boolean;
    vision: boolean;
    streaming: boolean;
    minimum_context_tokens: number;
    minimum_output_tokens: number;
  };
  limits: { maximum_attempts: number; request_timeout_ms: number; attempt_timeout_ms: number };
}

export type EditorAction = 'publish' | 'save_draft' | 'discard_draft' | 'disable' | 'enable' | 'delete';

export interface EditorInput {
  action: EditorAction;
  plan_id: string | null;
  draft_id: string;
  expected_head_revision: Json | null;
  expected_draft_revision: Json | null;
  editor: PlanEditorState;
  language: Language;
}

export interface PlanEditorOptionsRequest {
  include_unavailable: boolean;
  published_plan: { plan_id: string; revision: Json } | null;
  display_name: string | null;
  suggest_free: boolean;
  editor: PlanEditorState | null;
}

export interface PlanCandidate {
  binding_id: string;
  model_configuration_id?: string;
  display_name?: string;
  billing_class?: string;
  routable?: boolean;
  reasoning?: Json;
  ingress_protocols?: string[];
  [member: string]: Json | undefined;
}

// The daemon's options for the form as it stands.
export interface PlanEditorOptions {
  authoring?: { editor?: PlanEditorState; plan_id?: string | null; expected_head_revision?: Json };
  candidates?: PlanCandidate[];
  unavailable_candidate_count?: Json;
  unavailable_candidates?: { binding_id: string; display_name?: string; reason: string }[];
  context_window?: { maximum_tokens?: Json; default_tokens?: Json } | null;
  suggested_alias?: string | null;
  free_suggestions?: Json;
  ratings?: Json;
  claude_capabilities?: Json;
  codex_capabilities?: Json;
  dsh_capabilities?: Json;
}

export const previewRename = (input: RenameInput) => call<MutationOutcome>('preview_rename', { input });
export const previewRestoreName = (input: RestoreInput) => call<MutationOutcome>('preview_restore_name', { input });
export const planEditorOptions = (input: PlanEditorOptionsRequest) => call<PlanEditorOptions>('plan_editor_options', { input });
export const previewPlanEditor = (input: EditorInput) => call<MutationOutcome>('preview_plan_editor', { input });
export const refreshRouteReferences = (language: Language) => call<MutationOutcome>('refresh_route_references', { language });

export interface AgentModelAssociations {
  agents: { agent_id: string; current_selection: Json | null }[];
  complete: boolean;
}

export const agentModelAssociations = () => call<AgentModelAssociations>('agent_model_associations', {});
