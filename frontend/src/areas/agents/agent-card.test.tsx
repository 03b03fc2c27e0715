// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import type { AgentEntry } from '../../client/agents';
import { parseJson } from '../../client/json';
import { AgentCard } from './agent-card';
import { fakeBridge, settle, until } from './fake-bridge';

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
});

const entry: AgentEntry = {
  agent_id: 'agent_codex_desktop',
  configuration_state: 'configured',
  available_surfaces: ['codex_desktop'],
  context_id: 'ctx-codex',
  settings: {
    state: 'configured',
    restore_point_ref: 'rp-9',
    current_selection: {
      mode: 'codex_default',
      native_model_mode: 'norvane_only',
      fixed_models: [],
      allowed_plan_ids: ['plan-main'],
      default_selection: { kind: 'plan', plan_id: 'plan-main' },
    },
  },
};
const plans = [{ agent_plan_id: 'plan-main', model_alias: 'main' }, { agent_plan_id: 'plan-saver', model_alias: 'saver' }];
const submitted = '{"preview":{"applicable":true,"blockers":[]},"mutation":{"state":"submitted","operation":{}}}';

function previews(sent: [string, string][]) {
  return sent.filter(([command]) => command === 'preview_agent_settings').map(([, text]) => parseJson(text) as { input: Record<string, any> });
}

function choose(selector: string, value: string) {
  const select = document.querySelector(selector) as HTMLSelectElement;
  select.value = value;
  select.dispatchEvent(new Event('change'));
}

function type(selector: string, text: string) {
  const field = document.querySelector(selector) as HTMLInputElement;
  field.value = text;
  field.dispatchEvent(new Event('input'));
}

test('the model mode, a restore and an own token each go out as the change they are', async () => {
  const sent = fakeBridge({ preview_agent_settings: submitted });
  render(<AgentCard entry={entry} plans={plans} planNames={new Map()} reload={() => undefined} />, document.body);

  choose('.agent-plan', 'plan-saver');
  choose('.agent-native-mode', 'preserve_available');
  await settle();
  (document.querySelector('.agent-model-save') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 1);
  expect(previews(sent)[0]?.input).toEqual({
    spec: {
      schema_version: { major: 2, minor: 0 },
      context_id: 'ctx-codex',
      model: {
        intent: 'configure',
        settings: {
          mode: 'codex_default',
          native_model_mode: 'preserve_available',
          fixed_models: [],
          allowed_plan_ids: ['plan-saver'],
          default_selection: { kind: 'plan', plan_id: 'plan-saver' },
        },
      },
      collaboration: { intent: 'keep' },
      access_token: { intent: 'keep' },
    },
    language: 'en',
  });
  await until(() => document.querySelector('[data-outcome="submitted"]') !== null);

  (document.querySelector('.agent-model-restore') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 2);
  expect(previews(sent)[1]?.input['spec'].model).toEqual({ intent: 'restore', restore_point_ref: 'rp-9' });
  expect(previews(sent)[1]?.input['spec'].access_token).toEqual({ intent: 'keep' });

  // A token that breaks the rule is never sent; a good one goes beside the settings change, whose own token
  // stays "keep".
  type('.agent-token', 'short');
  await settle();
  expect((document.querySelector('.agent-token-save') as HTMLButtonElement).disabled).toBe(true);
  expect(document.body.textContent).toContain('The token must be 16 to 128');
  type('.agent-token', 'my-own-token.0123456789');
  await settle();
  (document.querySelector('.agent-token-save') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 3);
  const withToken = previews(sent)[2]?.input ?? {};
  expect(withToken['custom_token']).toBe('my-own-token.0123456789');
  expect(withToken['spec'].access_token).toEqual({ intent: 'keep' });
  expect(withToken['spec'].model.intent).toBe('configure');
  expect((document.querySelector('.agent-token') as HTMLInputElement).value).toBe('');
});

const holding = (plan: string, trigger: string): AgentEntry => ({
  ...entry,
  settings: {
    ...entry.settings,
    current_selection: { mode: 'codex_default', native_model_mode: 'norvane_only', fixed_models: [], allowed_plan_ids: [plan], default_selection: { kind: 'plan', plan_id: plan } },
    collaboration: { state: 'configured', restore_point_ref: 'rp-c', current_selection: { trigger_mode: trigger } },
  },
});
const selected = (selector: string) => (document.querySelector(selector) as HTMLSelectElement).value;

test('after a restore the forms show the settings restored, not the choices made before it', async () => {
  const sent = fakeBridge({ preview_agent_settings: submitted });
  const show = (shown: AgentEntry) => render(<AgentCard entry={shown} plans={plans} planNames={new Map()} reload={() => undefined} />, document.body);
  show(holding('plan-main', 'explicit'));
  choose('.agent-plan', 'plan-saver');
  choose('.agent-trigger', 'delegate_by_default');
  await settle();
  (document.querySelector('.agent-model-save') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 1);
  // The agent now holds what was saved; then its earlier settings come back.
  show(holding('plan-saver', 'delegate_by_default'));
  await settle();
  expect([selected('.agent-plan'), selected('.agent-trigger')]).toEqual(['plan-saver', 'delegate_by_default']);
  show(holding('plan-main', 'explicit'));
  await settle();
  expect([selected('.agent-plan'), selected('.agent-trigger')]).toEqual(['plan-main', 'explicit']);
  (document.querySelector('.agent-model-save') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 2);
  expect(previews(sent)[1]?.input['spec'].model.settings.default_selection).toEqual({ kind: 'plan', plan_id: 'plan-main' });

  // A choice not saved gives way to the restore asked for, even when the settings it brings back are the
  // ones already held.
  choose('.agent-plan', 'plan-saver');
  await settle();
  (document.querySelector('.agent-model-restore') as HTMLButtonElement).click();
  await until(() => previews(sent).length === 3);
  expect(selected('.agent-plan')).toBe('plan-main');
});

// Each restore the card offers, named for what the program's question will then say it does, with a
// sentence saying it in plain terms, in both languages: [agent, facet's button, language, button, sentence].
const restoring = (agentId: string): AgentEntry => ({
  ...entry,
  agent_id: agentId,
  settings: {
    ...entry.settings,
    collaboration: { state: 'configured', restore_point_ref: 'rp-c', current_selection: { trigger_mode: 'explicit' } },
    management_skill: { state: 'configured', restore_point_ref: 'rp-s' },
  },
});
test.each([
  ['agent_codex_desktop', 'model', 'en', 'Restore owned model settings',
    "Restoring puts back the model configuration saved before Norvane's latest change here. Task collaboration stays as it is."],
  ['agent_codex_desktop', 'model', 'zh', '恢复受管模型设置', '恢复会装回 Norvane 在此最近一次更改之前保存的模型配置。任务协作保持不变。'],
  ['agent_qoder_default', 'model', 'en', 'Remove additional Norvane model routes',
    'Removing takes away only the model routes Norvane added. Your own models, default model and sign-in stay as they are.'],
  ['agent_qoder_default', 'model', 'zh', '移除附加 Norvane 模型路由', '移除只会去掉 Norvane 添加的模型路由。您自己的模型、默认模型和登录保持不变。'],
  ['agent_codex_desktop', 'collaboration', 'en', 'Disable task routing',
    'Disabling hands the agent back its own settings: it no longer routes tasks through Norvane. The model settings stay as they are.'],
  ['agent_codex_desktop', 'collaboration', 'zh', '停用任务路由', '停用后，Agent 恢复自身的设置，不再通过 Norvane 路由任务。模型设置保持不变。'],
  ['agent_codex_desktop', 'skill', 'en', 'Restore Norvane’s management skill',
    'Restoring puts the management skill back as it was before Norvane changed it, where the skill is still the one Norvane placed. Model routing stays as it is.'],
  ['agent_codex_desktop', 'skill', 'zh', '恢复 Norvane 管理技能', '恢复会把管理技能还原为 Norvane 更改它之前的样子（仅当该技能仍是 Norvane 放置的那一个）。模型路由保持不变。'],
])('%s: the %s restore in %s reads "%s"', (agentId, facet, language, button, sentence) => {
  document.documentElement.lang = language;
  fakeBridge({});
  render(<AgentCard entry={restoring(agentId)} plans={plans} planNames={new Map()} reload={() => undefined} />, document.body);
  expect(document.querySelector(`.agent-${facet}-restore`)?.textContent).toBe(button);
  expect(document.querySelector(`[data-restore-note="${facet}"]`)?.textContent).toBe(sentence);
  document.documentElement.lang = 'en';
});

// A collaboration handed back to the agent says that no task goes through Norvane.
test.each([
  ['restored', 'en', 'Restored · No task routing through Norvane'],
  ['restored', 'zh', '已恢复 · 不通过 Norvane 路由任务'],
  ['configured', 'en', 'Configured'],
])('a collaboration %s reads in %s "%s"', (state, language, shown) => {
  document.documentElement.lang = language;
  fakeBridge({});
  const card: AgentEntry = { ...entry, settings: { ...entry.settings, collaboration: { state, restore_point_ref: null } } };
  render(<AgentCard entry={card} plans={plans} planNames={new Map()} reload={() => undefined} />, document.body);
  expect(document.querySelector('[data-fact="collaboration-state"]')?.textContent).toBe(shown);
  document.documentElement.lang = 'en';
});

// Once the collaboration is handed back (or was never set up), the form and the checks read that state:
// the select offers no way of delegating as if one were set, Save has nothing to send until one is chosen,
// and the collaboration check has nothing to check.
test.each([
  ['restored', true],
  ['not_configured', true],
  ['configured', false],
])('a collaboration %s: its form and check agree with it (off: %s)', async (state, off) => {
  const sent = fakeBridge({ preview_agent_settings: submitted });
  const card: AgentEntry = {
    ...entry,
    agent_id: 'agent_claude_default',
    available_surfaces: ['claude_cli'],
    settings: {
      ...entry.settings,
      collaboration: { state, restore_point_ref: null, ...(off ? {} : { current_selection: { trigger_mode: 'delegate_by_default' } }) },
    },
  };
  render(<AgentCard entry={card} plans={plans} planNames={new Map()} reload={() => undefined} />, document.body);
  const select = document.querySelector('.agent-trigger') as HTMLSelectElement;
  const save = document.querySelector('.agent-collaboration-save') as HTMLButtonElement;
  expect(select.value).toBe(off ? '' : 'delegate_by_default');
  expect(select.selectedOptions[0]?.textContent).toBe(off ? 'No task routing through Norvane' : 'Delegate by default');
  expect(save.disabled).toBe(off);
  const check = [...document.querySelectorAll<HTMLButtonElement>('.check-list li[data-scope="collaboration"] button')][0];
  expect(check?.disabled).toBe(off);
  expect(document.querySelector('[data-check-off]') !== null).toBe(off);
  if (!off) return;
  // A way chosen can be saved, and goes out as chosen.
  choose('.agent-trigger', 'explicit');
  await settle();
  expect(save.disabled).toBe(false);
  save.click();
  await until(() => previews(sent).length === 1);
  expect(previews(sent)[0]?.input['spec']['collaboration']).toEqual({ intent: 'configure', settings: { trigger_mode: 'explicit' } });
});
