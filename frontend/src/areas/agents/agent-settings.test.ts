import { describe, expect, test } from 'vitest';

import type { AgentOutcome, LiveCheckTarget } from '../../client/agents';
import {
  checkInput,
  checkScopes,
  keepSpec,
  liveTarget,
  nativeModelMode,
  outcomeKind,
  outcomeSaved,
  planSelection,
  restoreSpec,
  selectedPlan,
  validAgentToken,
} from './agent-settings';

describe('the model selection for a plan', () => {
  test.each<[string, string, Record<string, unknown> | null]>([
    ['agent_codex_default', 'codex_default', { native_model_mode: 'preserve_available', allowed_plan_ids: ['p1'], default_selection: { kind: 'plan', plan_id: 'p1' } }],
    ['agent_codex_desktop', 'codex_default', { fixed_models: [] }],
    ['agent_claude_default', 'claude_launcher', { surfaces: ['claude_cli'], preset_mappings: { opus: { kind: 'plan', plan_id: 'p1' }, sonnet: { kind: 'plan', plan_id: 'p1' }, haiku: { kind: 'plan', plan_id: 'p1' } } }],
    ['agent_hermes_default', 'hermes_default', { plan_id: 'p1', protocol: 'responses' }],
    ['agent_opencode_default', 'opencode_additional', { allowed_plan_ids: ['p1'] }],
    ['agent_dsh_default', 'dsh_additional', { allowed_plan_ids: ['p1'] }],
    ['agent_pi_default', 'pi_additional', { allowed_plan_ids: ['p1'] }],
    ['agent_qoder_default', 'qoder_additional', { allowed_plan_ids: ['p1'] }],
  ])('%s routes through the plan in mode %s', (agent, mode, members) => {
    const selection = planSelection(agent, 'p1', ['claude_cli'], 'preserve_available');
    expect(selection).toMatchObject({ mode, ...(agent.startsWith('agent_codex') ? {} : {}), ...members });
    // Whatever the mode, the plan it routes through reads back, and Codex keeps the chosen native mode.
    expect(selectedPlan(selection)).toBe('p1');
    if (mode === 'codex_default') expect(nativeModelMode(selection)).toBe('preserve_available');
  });

  test('an agent the page does not know gets no selection', () => {
    expect(planSelection('agent_unknown', 'p1', [])).toBeNull();
  });
});

describe('settings changes', () => {
  test('a change that touches nothing keeps every facet and the token, and carries the native target', () => {
    expect(keepSpec('ctx-1', { kind: 'hermes', config_root: '/h' })).toEqual({
      schema_version: { major: 2, minor: 0 },
      context_id: 'ctx-1',
      native_target: { kind: 'hermes', config_root: '/h' },
      model: { intent: 'keep' },
      collaboration: { intent: 'keep' },
      access_token: { intent: 'keep' },
    });
  });

  test.each(['model', 'collaboration', 'management_skill'] as const)('restoring %s changes that facet alone', (facet) => {
    const spec = restoreSpec(keepSpec('ctx-1'), facet, 'rp-3');
    expect(spec[facet]).toEqual({ intent: 'restore', restore_point_ref: 'rp-3' });
    expect(spec.access_token).toEqual({ intent: 'keep' });
    for (const other of ['model', 'collaboration'] as const) {
      if (other !== facet) expect(spec[other]).toEqual({ intent: 'keep' });
    }
  });

  test.each<[string, string, boolean]>([
    ['shortest', 'a'.repeat(16), true],
    ['too short', 'a'.repeat(15), false],
    ['longest', 'Z9'.repeat(64), true],
    ['too long', 'a'.repeat(129), false],
    ['every allowed mark', 'abc-def.ghi_jkl~mno', true],
    ['a space', 'abcdefgh ijklmnop', false],
    ['a slash', 'abcdefgh/ijklmnop', false],
    ['not ASCII', 'abcdefghijklmnopé', false],
  ])('agent token: %s', (_name, token, valid) => {
    expect(validAgentToken(token)).toBe(valid);
  });

  const preview = { schema: 'norvane.agent-settings-preview/v2', applicable: true, blockers: [] };
  test.each<[string, AgentOutcome['mutation'], string]>([
    ['no change submitted', null, 'blocked'],
    ['submitted', { state: 'submitted', operation: {} }, 'submitted'],
    ['original restored', { state: 'original_operation_restored', operation: {} }, 'restored'],
    ['declined by the user', { state: 'cancelled_before_apply', operation: null }, 'cancelled'],
    ['an answer of unknown fate', { state: 'response_unknown', operation: null }, 'unknown'],
  ])('outcome: %s', (_name, mutation, kind) => {
    expect(outcomeKind({ preview, mutation })).toBe(kind);
  });

  // Only a submitted change whose operation has finished well reads as saved.
  test.each<[string, AgentOutcome['mutation'], boolean]>([
    ['finished well', { state: 'submitted', operation: { operation_id: 'op', state: 'succeeded' } }, true],
    ['still running', { state: 'submitted', operation: { operation_id: 'op', state: 'running' } }, false],
    ['in need of attention', { state: 'submitted', operation: { operation_id: 'op', state: 'needs_attention' } }, false],
    ['the earlier one restored', { state: 'original_operation_restored', operation: { operation_id: 'op', state: 'succeeded' } }, false],
  ])('saved: %s', (_name, mutation, saved) => {
    expect(outcomeSaved({ preview, mutation })).toBe(saved);
  });
});

describe('checks', () => {
  const targets: LiveCheckTarget[] = [
    { context_id: 'ctx', surface: 'codex_cli', expected_applied_revision: 7, client_model_ids: ['a'] },
    { context_id: 'ctx', surface: 'codex_desktop', expected_applied_revision: 8, client_model_ids: ['b'] },
  ];

  test.each<[string, string[], string | null]>([
    ['agent_codex_default', ['native_authentication', 'collaboration', 'live'], 'codex_cli'],
    ['agent_codex_desktop', ['native_authentication', 'live'], 'codex_desktop'],
    ['agent_claude_default', ['native_authentication', 'collaboration', 'live'], null],
    ['agent_qoder_default', ['collaboration', 'live'], null],
    ['agent_pi_default', ['collaboration'], null],
    ['agent_hermes_default', [], null],
  ])('%s takes %j, live on %s', (agent, scopes, surface) => {
    expect(checkScopes(agent)).toEqual(scopes);
    expect(liveTarget(agent, targets)?.surface ?? null).toBe(surface);
  });

  test('only a live check carries its target', () => {
    const target = targets[0] ?? null;
    expect(checkInput('agent_codex_default', 'zh', 'live', target)).toEqual({ agent_id: 'agent_codex_default', language: 'zh', scope: 'live', target });
    expect(checkInput('agent_codex_default', 'en', 'collaboration', target)).toEqual({
      agent_id: 'agent_codex_default',
      language: 'en',
      scope: 'collaboration',
    });
  });
});
