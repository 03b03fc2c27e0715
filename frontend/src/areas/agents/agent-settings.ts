// What the agent pages send: the settings change of one agent context built from the user's choice, the
// agent token rule, the check scopes each agent takes, and how an outcome is told to the user.
import type {
  AgentCheckInput,
  AgentModelSettings,
  AgentOutcome,
  AgentSettingsSpec,
  LiveCheckTarget,
  ModelSelection,
  NativeTarget,
} from '../../client/agents';
import type { Language } from '../../texts';

export type AgentKind = 'codex' | 'claude' | 'hermes' | 'opencode' | 'dsh' | 'pi' | 'qoder';

const kinds: Record<string, AgentKind> = {
  agent_codex_default: 'codex',
  agent_codex_desktop: 'codex',
  agent_claude_default: 'claude',
  agent_hermes_default: 'hermes',
  agent_opencode_default: 'opencode',
  agent_dsh_default: 'dsh',
  agent_pi_default: 'pi',
  agent_qoder_default: 'qoder',
};

export function agentKind(agentId: string): AgentKind | null {
  return kinds[agentId] ?? null;
}

export const codexDesktopAgent = 'agent_codex_desktop';

export type NativeModelMode = 'norvane_only' | 'preserve_available';

// The model selection that routes the agent through one plan. Codex keeps or hides its own models by
// `nativeMode`; Claude's three presets all follow the plan.
export function planSelection(
  agentId: string,
  planId: string,
  surfaces: readonly string[],
  nativeMode: NativeModelMode = 'norvane_only',
): ModelSelection | null {
  switch (agentKind(agentId)) {
    case 'codex':
      return {
        mode: 'codex_default',
        native_model_mode: nativeMode,
        fixed_models: [],
        allowed_plan_ids: [planId],
        default_selection: { kind: 'plan', plan_id: planId },
      };
    case 'claude': {
      const plan = { kind: 'plan' as const, plan_id: planId };
      return {
        mode: 'claude_launcher',
        surfaces: [...surfaces],
        fixed_models: [],
        preset_mappings: { opus: plan, sonnet: plan, haiku: plan },
      };
    }
    case 'hermes':
      return { mode: 'hermes_default', plan_id: planId, protocol: 'responses' };
    case 'opencode':
      return { mode: 'opencode_additional', allowed_plan_ids: [planId] };
    case 'dsh':
      return { mode: 'dsh_additional', allowed_plan_ids: [planId] };
    case 'pi':
      return { mode: 'pi_additional', allowed_plan_ids: [planId] };
    case 'qoder':
      return { mode: 'qoder_additional', allowed_plan_ids: [planId] };
    default:
      return null;
  }
}

// The plan a selection routes through, when it names one the page can offer again.
export function selectedPlan(selection: ModelSelection | null | undefined): string | null {
  if (!selection || typeof selection !== 'object') return null;
  const record = selection as Record<string, unknown>;
  if (typeof record['plan_id'] === 'string') return record['plan_id'];
  const allowed = record['allowed_plan_ids'];
  if (Array.isArray(allowed) && typeof allowed[0] === 'string') return allowed[0];
  const presets = record['preset_mappings'] as Record<string, { plan_id?: unknown }> | undefined;
  if (presets && typeof presets['sonnet']?.plan_id === 'string') return presets['sonnet'].plan_id;
  return null;
}

export function nativeModelMode(selection: ModelSelection | null | undefined): NativeModelMode {
  const mode = selection && (selection as Record<string, unknown>)['native_model_mode'];
  return mode === 'preserve_available' ? 'preserve_available' : 'norvane_only';
}

// A change that touches nothing: every facet kept, the token kept.
export function keepSpec(contextId: string, nativeTarget?: NativeTarget): AgentSettingsSpec {
  return {
    schema_version: { major: 2, minor: 0 },
    context_id: contextId,
    ...(nativeTarget ? { native_target: nativeTarget } : {}),
    model: { intent: 'keep' },
    collaboration: { intent: 'keep' },
    access_token: { intent: 'keep' },
  };
}

export type Facet = 'model' | 'collaboration' | 'management_skill';

// Brings one facet back to the restore point the daemon recorded; the program asks the user first.
export function restoreSpec(base: AgentSettingsSpec, facet: Facet, restorePoint: string): AgentSettingsSpec {
  return { ...base, [facet]: { intent: 'restore', restore_point_ref: restorePoint } };
}

// The restore point the daemon recorded for one facet; none when it keeps none.
export function restorePoint(settings: AgentModelSettings | null | undefined, facet: Facet): string | null {
  const ref = facet === 'model' ? settings?.restore_point_ref : settings?.[facet]?.restore_point_ref;
  return typeof ref === 'string' && ref !== '' ? ref : null;
}

// An agent token of the user's own: 16 to 128 letters, digits, "-", ".", "_" or "~".
export function validAgentToken(token: string): boolean {
  return /^[A-Za-z0-9._~-]{16,128}$/.test(token);
}

export type OutcomeKind = 'blocked' | 'submitted' | 'restored' | 'unknown' | 'cancelled';

export function outcomeKind(outcome: AgentOutcome): OutcomeKind {
  if (outcome.mutation === null) return 'blocked';
  switch (outcome.mutation.state) {
    case 'submitted':
      return 'submitted';
    case 'original_operation_restored':
      return 'restored';
    case 'cancelled_before_apply':
      return 'cancelled';
    default:
      return 'unknown';
  }
}

// A submitted change whose operation has already finished well is saved, and is said so.
export function outcomeSaved(outcome: AgentOutcome): boolean {
  if (outcomeKind(outcome) !== 'submitted') return false;
  const operation = outcome.mutation?.operation;
  return typeof operation === 'object' && operation !== null && !Array.isArray(operation) && (operation as { state?: unknown }).state === 'succeeded';
}

export type CheckScope = 'native_authentication' | 'collaboration' | 'live';

const scopes: Record<string, { scopes: CheckScope[]; live: string[] }> = {
  agent_codex_default: { scopes: ['native_authentication', 'collaboration', 'live'], live: ['codex_cli', 'codex_desktop'] },
  agent_codex_desktop: { scopes: ['native_authentication', 'live'], live: ['codex_desktop'] },
  agent_claude_default: { scopes: ['native_authentication', 'collaboration', 'live'], live: ['claude_cli'] },
  agent_qoder_default: { scopes: ['collaboration', 'live'], live: ['qoder_cli'] },
  agent_pi_default: { scopes: ['collaboration'], live: [] },
  agent_dsh_default: { scopes: ['collaboration'], live: [] },
  agent_opencode_default: { scopes: ['collaboration'], live: [] },
};

// The checks an agent takes; a live check only with a target the daemon offered for one of its surfaces.
export function checkScopes(agentId: string): CheckScope[] {
  return scopes[agentId]?.scopes ?? [];
}

export function liveTarget(agentId: string, targets: readonly LiveCheckTarget[] | undefined): LiveCheckTarget | null {
  const surfaces = scopes[agentId]?.live ?? [];
  return (targets ?? []).find((target) => surfaces.includes(target.surface)) ?? null;
}

// Whether the agent routes no task through Norvane: its collaboration handed back, or never set up.
export function collaborationIsOff(state: unknown): boolean {
  return state === 'restored' || state === 'not_configured';
}

export function checkInput(agentId: string, language: Language, scope: CheckScope, target?: LiveCheckTarget | null): AgentCheckInput {
  return {
    agent_id: agentId,
    language,
    scope,
    ...(scope === 'live' && target ? { target } : {}),
  };
}
