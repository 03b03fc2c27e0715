// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import type { AgentHomeSummary, AgentModelAssociations } from '../../client/home';
import type { ModelSelection } from '../../client/agents';
import { AgentSummaries } from './agent-summaries';

afterEach(() => render(null, document.body));

const main = { kind: 'plan', plan_id: 'plan-main' };
const saver = { kind: 'plan', plan_id: 'plan-saver' };

// Home names every plan an agent's selection routes through, as Smart routing lists them.
test.each<[string, unknown, string]>([
  ['presets on two plans', { mode: 'claude_launcher', preset_mappings: { opus: main, sonnet: main, haiku: saver } }, 'Main and Saver'],
  ['two allowed plans', { mode: 'opencode_additional', allowed_plan_ids: ['plan-main', 'plan-saver'] }, 'Main and Saver'],
  ['one default plan', { mode: 'codex_default', allowed_plan_ids: ['plan-main'], default_selection: main }, 'Main'],
  ['no selection', null, 'Not set'],
])('the current model of an agent with %s', (_case, selection, shown) => {
  document.documentElement.lang = 'en';
  const summary: AgentHomeSummary = {
    agents: [{ agent_id: 'agent_claude_default', configuration_state: 'configured' }] as AgentHomeSummary['agents'],
    trusted_authority: true,
  };
  const associations: AgentModelAssociations = {
    agents: [{ agent_id: 'agent_claude_default', current_selection: selection as ModelSelection | null }],
    complete: true,
  };
  const plans = new Map([
    ['plan-main', 'Main'],
    ['plan-saver', 'Saver'],
  ]);
  render(
    <AgentSummaries summary={{ status: 'ready', value: summary }} associations={{ status: 'ready', value: associations }} plans={plans} />,
    document.body,
  );
  expect(document.querySelector('[data-current-model]')?.textContent).toBe(`Current model: ${shown}`);
});
