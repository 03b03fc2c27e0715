// The home page's reads: the agents' settings facets and current models, the compute sources, and the
// recorded sessions with the week's value.
import type { ModelSelection } from './agents';
import { call } from './call';
import type { Json } from './json';
import { homeValueQuery, sessionsQuery } from './observation-queries';

export { homeValueQuery, sessionsQuery };

export interface FacetSummary {
  state?: string;
  coverage?: string;
  action?: string | null;
  native_checked?: boolean;
}

export interface AgentHomeEntry {
  agent_id: string;
  configuration_state: string;
  context_id: string | null;
  facets: {
    context_id?: string;
    model?: FacetSummary;
    collaboration?: FacetSummary;
    management_skill?: FacetSummary;
  } | null;
}

export interface AgentHomeSummary {
  agents: AgentHomeEntry[];
  trusted_authority: boolean;
}

export interface AgentModelAssociations {
  agents: { agent_id: string; current_selection: ModelSelection | null }[];
  complete: boolean;
}

export interface ComputeManagementSnapshot {
  sources?: { source_id: string; display_name?: string; state?: string; models?: Json[] }[];
  [member: string]: Json | undefined;
}

export function agentHomeSummary() {
  return call<AgentHomeSummary>('agent_home_summary');
}

export function agentModelAssociations() {
  return call<AgentModelAssociations>('agent_model_associations');
}

export function computeManagementSnapshot() {
  return call<ComputeManagementSnapshot>('compute_management_snapshot');
}

export type ObservationData = { [member: string]: Json };

export function recentSessions(now: number, limit: number) {
  return call<ObservationData>('observation_read', { request: sessionsQuery(now, 7, limit) });
}

export function homeValue() {
  return call<ObservationData>('observation_read', { request: homeValueQuery() });
}
