// The guided trial's reads: the agents that can be tried, one agent's model settings with the plans, the
// daemon's set-up offers and the newly announced models. Saving, checking and launching go through the
// agents' commands.
import type { AgentModelSettings, NativeTarget, PlanCatalog } from './agents';
import { call } from './call';
import type { Json } from './json';

export interface TrialAgentChoice {
  agent_id: string;
  context_id: string | null;
  native_target?: NativeTarget;
  version?: string;
  configuration_state?: string;
  available_surfaces?: string[];
  native_model_catalog?: Json;
  codex_access?: Json;
}

export interface TrialAgentChoices {
  choices: TrialAgentChoice[];
  trusted_authority: boolean;
}

export interface TrialAgentModel {
  settings: AgentModelSettings;
  plans: PlanCatalog;
  trusted_authority: boolean;
}

export interface TrialCandidate {
  binding_id: string;
  model_configuration_id?: string;
  display_name?: string;
  routable?: boolean;
  billing_class?: string;
}

export interface TrialSetupSnapshot {
  schema?: string;
  options?: {
    candidates?: TrialCandidate[] | null;
    unavailable_candidates?: { binding_id: string; display_name?: string; reason?: string }[] | null;
    suggested_alias?: string | null;
    [member: string]: Json | TrialCandidate[] | undefined | null;
  } | null;
  management?: { sources?: { source_id: string; display_name?: string; state?: string }[] } | null;
}

export interface Announcement {
  id: string;
  kind?: string;
  model_configuration_id?: string;
  headline?: { en?: string; zh?: string };
  note?: { en?: string; zh?: string };
  links?: string[];
  included_on?: string;
}

export interface ModelAvailability {
  featured?: Announcement[];
  models?: { model_configuration_id: string; display_name?: string }[];
}

export function trialAgentChoices() {
  return call<TrialAgentChoices>('trial_agent_choices');
}

export function trialAgentModel(contextId: string) {
  return call<TrialAgentModel>('trial_agent_model', { contextId });
}

export function trialSetupSnapshot() {
  return call<TrialSetupSnapshot>('trial_setup_snapshot');
}

export function modelAvailability() {
  return call<ModelAvailability>('model_availability');
}
