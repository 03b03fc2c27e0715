// Try a model: choose an agent, see its model settings with the plans, choose a plan (and for Codex
// whether its own models stay available), save the choice, check it, and for the Codex desktop agent
// start it. The daemon's set-up offers and the newest models stand beside the steps.

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/trial';
import '../../messages/agents';
import '../../styles/agent-areas.css';

import { useState } from 'preact/hooks';

import { type AgentOutcome, previewAgentSettings } from '../../client/agents';
import { modelAvailability, trialAgentChoices, trialAgentModel, trialSetupSnapshot } from '../../client/trial';
import type { TrialAgentChoice } from '../../client/trial';
import { CardHeading, FailureView } from '../../components/common';
import { agentName, planName } from '../../names';
import { currentLanguage, t } from '../../texts';
import { type NativeModelMode, agentKind, keepSpec, nativeModelMode, planSelection, selectedPlan } from '../agents/agent-settings';
import { AgentChecks, CodexLaunch } from '../agents/checks';
import { Known } from '../agents/known';
import { ChangeFailure, OutcomeView } from '../agents/outcome';
import { useRead } from '../agents/use-read';
import { catalogEntries } from '../routing/routing-rules';
import type { AreaProps } from '../area-props';
import { TrialOffers } from './offers';

function AgentChoices(props: { choices: TrialAgentChoice[]; chosen: string | null; choose: (choice: TrialAgentChoice) => void }) {
  return (
    <ul id="trial-agents" class="choice-list">
      {props.choices.map((choice) => (
        <li key={choice.agent_id} data-agent={choice.agent_id}>
          <label>
            <input
              type="radio"
              name="trial-agent"
              value={choice.agent_id}
              checked={props.chosen === choice.agent_id}
              disabled={choice.context_id === null || agentKind(choice.agent_id) === null}
              onChange={() => props.choose(choice)}
            />{' '}
            <span data-supplied data-id={choice.agent_id}>{agentName(choice.agent_id)}</span>{' '}
            <small class="muted">
              <Known prefix="agents_configuration" value={choice.configuration_state ?? ''} />
              {choice.version ? (
                <span data-supplied>
                  {' · '}
                  {choice.version}
                </span>
              ) : null}
            </small>
          </label>
          {choice.context_id === null ? <small class="muted"> {t('trial_agent_no_context')}</small> : null}
        </li>
      ))}
    </ul>
  );
}

function TrialModel({ choice }: { choice: TrialAgentChoice }) {
  const contextId = choice.context_id ?? '';
  const model = useRead(() => trialAgentModel(contextId), [contextId]);
  const [plan, setPlan] = useState<string | null>(null);
  const [mode, setMode] = useState<NativeModelMode | null>(null);
  const [saving, setSaving] = useState(false);
  const [outcome, setOutcome] = useState<AgentOutcome | null>(null);
  const [failure, setFailure] = useState<unknown>(null);

  if (model.view.status === 'loading') return <p>{t('loading')}</p>;
  if (model.view.status === 'failed') return <FailureView failure={model.view.failure} />;
  const { settings, plans } = model.view.value;
  const planList = (plans.plans ?? []).filter((entry) => typeof entry.agent_plan_id === 'string');
  const names = new Map(catalogEntries(plans).map((entry) => [entry.id, entry.name]));
  const current = selectedPlan(settings.current_selection);
  const chosenPlan = plan ?? current ?? planList[0]?.agent_plan_id ?? null;
  const chosenMode = mode ?? nativeModelMode(settings.current_selection);
  const codex = agentKind(choice.agent_id) === 'codex';

  const save = async () => {
    if (chosenPlan === null) return;
    const selection = planSelection(choice.agent_id, chosenPlan, choice.available_surfaces ?? [], chosenMode);
    if (selection === null) return;
    setSaving(true);
    setFailure(null);
    setOutcome(null);
    const spec = { ...keepSpec(contextId, choice.native_target), model: { intent: 'configure' as const, settings: selection } };
    const answer = await previewAgentSettings({ spec, language: currentLanguage() });
    setSaving(false);
    if (answer.ok) {
      setOutcome(answer.value);
      model.reload();
    } else {
      setFailure(answer.failure);
    }
  };

  return (
    <div id="trial-model" data-context={contextId}>
      <dl>
        <dt>{t('trial_model_state')}</dt>
        <dd data-fact="model-state">
          <Known prefix="agents_state" value={settings.state ?? ''} />
        </dd>
        <dt>{t('home_current_model')}</dt>
        <dd data-fact="current-plan">{current !== null ? <span data-supplied data-id={current}>{planName(names, current)}</span> : t('home_no_model')}</dd>
      </dl>
      {planList.length === 0 ? (
        <p class="muted">{t('trial_no_plans')}</p>
      ) : (
        <div class="form-row">
          <label>
            {t('trial_plan')}{' '}
            <select id="trial-plan" value={chosenPlan ?? ''} onChange={(event) => setPlan((event.currentTarget as HTMLSelectElement).value)}>
              {planList.map((entry) => (
                <option key={entry.agent_plan_id} value={entry.agent_plan_id} data-supplied>
                  {names.get(String(entry.agent_plan_id)) ?? String(entry.model_alias ?? entry.agent_plan_id)}
                </option>
              ))}
            </select>
          </label>
          {codex ? (
            <label>
              {t('agents_native_mode')}{' '}
              <select id="trial-native-mode" value={chosenMode} onChange={(event) => setMode((event.currentTarget as HTMLSelectElement).value as NativeModelMode)}>
                <option value="norvane_only">{t('agents_native_mode_norvane_only')}</option>
                <option value="preserve_available">{t('agents_native_mode_preserve_available')}</option>
              </select>
            </label>
          ) : null}
          <button id="trial-save" type="button" disabled={saving || chosenPlan === null} onClick={() => void save()}>
            {t('save')}
          </button>
        </div>
      )}
      {outcome ? <OutcomeView outcome={outcome} change={{ text: 'tracker_agent_settings', name: () => agentName(choice.agent_id) }} /> : null}
      {failure !== null ? <ChangeFailure failure={failure} change={{ text: 'tracker_agent_settings', name: () => agentName(choice.agent_id) }} /> : null}
      <h3>{t('trial_check_heading')}</h3>
      <AgentChecks agentId={choice.agent_id} targets={settings.live_check_targets} />
      <CodexLaunch agentId={choice.agent_id} contextId={choice.context_id} />
    </div>
  );
}

export function TrialArea(_props: AreaProps) {
  const choices = useRead(trialAgentChoices, []);
  const setup = useRead(trialSetupSnapshot, []);
  const availability = useRead(modelAvailability, []);
  const [chosen, setChosen] = useState<TrialAgentChoice | null>(null);
  const list = choices.view.status === 'ready' ? choices.view.value.choices ?? [] : [];
  return (
    <div class="area" data-area="trial" data-layout="column">
      <h1>{t('trial_heading')}</h1>
      <p class="muted">{t('trial_intro')}</p>
      <section id="trial-agent" class="card" data-status={choices.view.status}>
        <CardHeading text={t('trial_agent_heading')}>
          <button type="button" onClick={choices.reload}>
            {t('refresh')}
          </button>
        </CardHeading>
        {choices.view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {choices.view.status === 'failed' ? <FailureView failure={choices.view.failure} /> : null}
        {choices.view.status === 'ready' && list.length === 0 ? <p class="muted">{t('trial_agents_empty')}</p> : null}
        <AgentChoices choices={list} chosen={chosen?.agent_id ?? null} choose={setChosen} />
      </section>
      {chosen ? (
        <section id="trial-settings" class="card">
          <CardHeading text={t('trial_model_heading')} />
          <TrialModel key={chosen.agent_id} choice={chosen} />
        </section>
      ) : null}
      <TrialOffers setup={setup.view} availability={availability.view} />
    </div>
  );
}
