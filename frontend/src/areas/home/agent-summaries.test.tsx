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

// Home tells each facet in the words the agent's card uses for the same state, in both languages.
test.each<[string, string | null, string, string]>([
  ['recorded', 'configure', 'en', 'Collaboration: Configured'],
  ['recorded', 'restore', 'en', 'Collaboration: Restored'],
  ['absent', null, 'en', 'Collaboration: Not configured'],
  ['recorded', 'restore', 'zh', '协作：已恢复'],
  ['absent', null, 'zh', '协作：未配置'],
])('a collaboration %s (%s) reads in %s %j', (state, action, language, shown) => {
  document.documentElement.lang = language;
  const facet = { state, coverage: 'complete', action, native_checked: false };
  const summary = {
    agents: [{ agent_id: 'agent_codex_desktop', configuration_state: 'configured', facets: { collaboration: facet } }],
    trusted_authority: true,
  } as unknown as AgentHomeSummary;
  render(
    <AgentSummaries summary={{ status: 'ready', value: summary }} associations={{ status: 'ready', value: { agents: [], complete: true } }} plans={new Map()} />,
    document.body,
  );
  expect(document.querySelector('[data-facet="collaboration"]')?.textContent).toBe(shown);
  document.documentElement.lang = 'en';
});
