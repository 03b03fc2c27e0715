// The agent's model: the plan it is routed through (and for Codex whether its own models stay), saved or
// brought back to the restore point, and the agent's routing before Norvane to load into the form.
import type { AgentEntry, AgentPlan, AgentSettingsSpec } from '../../../client/agents';
import type { TrackedChange } from '../../../components/operation-tracker';
import { type PlanNames, planName } from '../../../names';
import { t } from '../../../texts';
import { type AgentKind, type NativeModelMode, restorePoint, restoreSpec } from '../agent-settings';
import { type Change, SentLine } from './change';
import type { ModelChoice } from './model-choice';
import { PreviousRoutingView } from './previous-routing';

export function ModelForm(props: {
  entry: AgentEntry;
  plans: AgentPlan[];
  planNames: PlanNames;
  kind: AgentKind;
  base: AgentSettingsSpec;
  choice: ModelChoice;
  change: Change;
  tracked: TrackedChange;
}) {
  const { entry, plans, planNames, kind, base, choice, change, tracked } = props;
  const { planIds, chosenPlan, chosenMode, loadedModel, model } = choice;
  const busy = change.sent.status === 'busy';
  const restore = restorePoint(entry.settings, 'model');
  return (
    <>
      <h3>{t('agents_model_heading')}</h3>
      {planIds.length === 0 ? <p class="muted">{t('trial_no_plans')}</p> : null}
      <div class="form-row">
        {planIds.length > 0 ? (
          <label>
            {t('trial_plan')}{' '}
            <select
              class="agent-plan"
              value={chosenPlan ?? ''}
              onChange={(event) => {
                choice.setLoadedModel(null);
                choice.setPlan((event.currentTarget as HTMLSelectElement).value);
              }}
            >
              {plans.map((plan) => (
                <option key={plan.agent_plan_id} value={plan.agent_plan_id} data-supplied>
                  {planName(planNames, plan.agent_plan_id ?? '')}
                </option>
              ))}
            </select>
          </label>
        ) : null}
        {kind === 'codex' ? (
          <label>
            {t('agents_native_mode')}{' '}
            <select
              class="agent-native-mode"
              value={chosenMode}
              onChange={(event) => {
                choice.setLoadedModel(null);
                choice.setMode((event.currentTarget as HTMLSelectElement).value as NativeModelMode);
              }}
            >
              <option value="norvane_only">{t('agents_native_mode_norvane_only')}</option>
              <option value="preserve_available">{t('agents_native_mode_preserve_available')}</option>
            </select>
          </label>
        ) : null}
        <button
          type="button"
          class="agent-model-save"
          disabled={busy || model === null}
          onClick={() => model && void change.send('model', { ...base, model })}
        >
          {t('save')}
        </button>
        {restore !== null ? (
          <button
            type="button"
            class="agent-model-restore"
            disabled={busy}
            onClick={() => {
              // The form gives up its own choices: what it shows next is the settings restored.
              choice.setPlan(null);
              choice.setMode(null);
              choice.setLoadedModel(null);
              void change.send('model', restoreSpec(base, 'model', restore));
            }}
          >
            {t(kind === 'qoder' ? 'agents_restore_routes' : 'agents_restore_model')}
          </button>
        ) : null}
      </div>
      {restore !== null ? (
        <p class="muted" data-restore-note="model">
          {t(kind === 'qoder' ? 'agents_restore_routes_note' : 'agents_restore_model_note')}
        </p>
      ) : null}
      <SentLine change={change} tracked={tracked} part="model" />
      {loadedModel !== null ? <p class="muted" data-loaded-model>{t('agents_previous_review')}</p> : null}
      <PreviousRoutingView entry={entry} load={choice.setLoadedModel} />
    </>
  );
}
