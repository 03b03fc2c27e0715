// One agent of the snapshot: its state and facets, and the forms that change it. Every change goes out
// as a settings preview; a change that only restores is asked about by the program itself, any other is
// applied at once. A failed operation can be tried again after the page's own confirm step.
import { Fragment } from 'preact';
import { useRef, useState } from 'preact/hooks';

import {
  type AgentEntry,
  type AgentOutcome,
  type AgentSettingsSpec,
  type AgentPlan,
  type FacetIntent,
  type ModelSelection,
  type PreviousRouting,
  previewAgentPreviousRouting,
  previewAgentSettings,
  retryAgentSettings,
} from '../../client/agents';
import { sendingConfirmed } from '../../client/in-flight';
import { type Json, writeJson } from '../../client/json';
import { FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import type { TrackedChange } from '../../components/operation-tracker';
import { type PlanNames, agentName, planName } from '../../names';
import { currentLanguage, t } from '../../texts';
import {
  type Facet,
  type NativeModelMode,
  agentKind,
  collaborationIsOff,
  keepSpec,
  nativeModelMode,
  planSelection,
  restoreSpec,
  selectedPlan,
  validAgentToken,
} from './agent-settings';
import { AgentChecks, CodexLaunch } from './checks';
import { PageConfirm } from '../../components/page-confirm';
import { useEditsClaim } from '../../unsaved-work';
import { SecretInput } from '../../components/secret-input';
import { Known } from './known';
import { ChangeFailure, OutcomeView } from './outcome';
import { SurfaceName } from './surface-name';

export const retrySchema = 'norvane.agent-settings-retry/v1';
const presets = ['opus', 'sonnet', 'haiku'] as const;

// Whether an agent's last settings operation ended without finishing and may be tried again.
export function retryable(entry: AgentEntry): boolean {
  const settings = entry.settings;
  if (!settings || typeof settings.operation_id !== 'string' || settings.operation_id === '') return false;
  return settings.operation_state === 'failed' || settings.state === 'needs_attention';
}

// The part of the card a change was sent from: its outcome is told there, beside the button pressed.
type Part = 'model' | 'collaboration' | 'skill' | 'token';

type Sent =
  | { status: 'idle' }
  | { status: 'busy'; part: Part }
  | { status: 'done'; part: Part; outcome: AgentOutcome }
  | { status: 'failed'; part: Part; failure: unknown };

function useChange(reload: () => void) {
  const [sent, setSent] = useState<Sent>({ status: 'idle' });
  const send = async (part: Part, spec: AgentSettingsSpec, customToken?: string) => {
    setSent({ status: 'busy', part });
    const ask = () =>
      previewAgentSettings({
        spec,
        language: currentLanguage(),
        ...(customToken !== undefined ? { custom_token: customToken } : {}),
      });
    // A change is sent at the user's word; a restore only once the user answers the program's question,
    // which marks it sent then.
    const restores = Object.values(spec).some((facet) => (facet as { intent?: unknown } | null)?.intent === 'restore');
    const answer = await (restores ? ask() : sendingConfirmed(ask));
    setSent(answer.ok ? { status: 'done', part, outcome: answer.value } : { status: 'failed', part, failure: answer.failure });
    if (answer.ok) reload();
  };
  return { sent, send };
}

// A choice made in a form over settings the agent holds: it stands only while those settings stay as they
// were when it was made. Once they change (a save, a restore, another program), the form shows the settings
// again rather than an earlier choice that Save would put back.
function useChoiceOver<T>(settings: unknown): [T | null, (value: T | null) => void] {
  const basis = writeJson(settings ?? null);
  const choice = useRef<{ value: T; basis: string } | null>(null);
  const [, redraw] = useState(0);
  // Dropped, not only hidden, so that settings changing back later do not bring the old choice back.
  if (choice.current !== null && choice.current.basis !== basis) choice.current = null;
  const choose = (value: T | null) => {
    choice.current = value === null ? null : { value, basis };
    redraw((count) => count + 1);
  };
  return [choice.current?.value ?? null, choose];
}

// Each part keeps a line for what its change came to, empty until then, so that the line coming does not
// push the next part's controls down under the pointer.
function SentView({ sent, change, part }: { sent: Sent; change: TrackedChange; part: Part }) {
  if (sent.status === 'idle' || sent.part !== part) return null;
  if (sent.status === 'done') return <OutcomeView outcome={sent.outcome} change={change} />;
  if (sent.status === 'failed') return <ChangeFailure failure={sent.failure} change={change} />;
  return (
    <p class="muted" data-sent="busy">
      {t('tracker_sent_saving')}
    </p>
  );
}

function PreviousRoutingView(props: { entry: AgentEntry; load: (model: FacetIntent<ModelSelection>) => void }) {
  const { entry } = props;
  const claude = entry.agent_id === 'agent_claude_default';
  const [chosen, setChosen] = useState<string[]>(['opus']);
  const [preview, setPreview] = useState<{ status: 'idle' | 'busy' } | { status: 'done'; value: PreviousRouting } | { status: 'failed'; failure: unknown }>({
    status: 'idle',
  });
  const ask = async () => {
    setPreview({ status: 'busy' });
    const answer = await previewAgentPreviousRouting({ agent: entry.agent_id, presets: claude ? chosen : [] });
    if (!answer.ok) {
      setPreview({ status: 'failed', failure: answer.failure });
      return;
    }
    setPreview({ status: 'done', value: answer.value });
    if (answer.value.status === 'available' && answer.value.spec.context_id === entry.context_id) props.load(answer.value.spec.model);
  };
  const value = preview.status === 'done' ? preview.value : null;
  return (
    <div class="previous-routing">
      {claude ? (
        <div class="form-row">
          {presets.map((preset) => (
            <label key={preset}>
              <input
                type="checkbox"
                checked={chosen.includes(preset)}
                onChange={(event) =>
                  setChosen((current) =>
                    (event.currentTarget as HTMLInputElement).checked ? [...current, preset] : current.filter((name) => name !== preset),
                  )
                }
              />{' '}
              <span data-supplied>{t(`agents_preset_${preset}`)}</span>
            </label>
          ))}
        </div>
      ) : null}
      <button type="button" class="previous-routing-button" disabled={preview.status === 'busy' || (claude && chosen.length === 0)} onClick={() => void ask()}>
        {t('agents_previous_routing')}
      </button>
      {preview.status === 'failed' ? <FailureView failure={preview.failure} /> : null}
      {value?.status === 'available' ? (
        <p data-previous="available">
          {value.spec.context_id === entry.context_id ? t('agents_previous_loaded') : t('agents_previous_other_context')}
        </p>
      ) : null}
      {value?.status === 'unavailable' ? (
        <p data-previous="unavailable" class="muted">
          {value.reason === 'no_previous_configuration' ? t('agents_previous_none') : t('agents_previous_unverified')}
          {value.restore_is_separate ? ` ${t('agents_previous_restore_separate')}` : ''}
        </p>
      ) : null}
    </div>
  );
}

export function AgentCard(props: { entry: AgentEntry; plans: AgentPlan[]; planNames: PlanNames; reload: () => void }) {
  const { entry, plans, planNames, reload } = props;
  const settings = entry.settings ?? null;
  const contextId = entry.context_id ?? null;
  const kind = agentKind(entry.agent_id);
  const current = selectedPlan(settings?.current_selection);
  const [plan, setPlan] = useChoiceOver<string>(settings?.current_selection);
  const [mode, setMode] = useChoiceOver<NativeModelMode>(settings?.current_selection);
  const [loadedModel, setLoadedModel] = useChoiceOver<FacetIntent<ModelSelection>>(settings?.current_selection);
  const [trigger, setTrigger] = useChoiceOver<string>(settings?.collaboration?.current_selection);
  const [token, setToken] = useState('');
  useEditsClaim(true, token);
  const [retry, setRetry] = useState<{ status: 'busy' } | { status: 'done'; value: Json } | { status: 'failed'; failure: unknown } | null>(null);
  const change = useChange(reload);
  const tracked: TrackedChange = { text: 'tracker_agent_settings', name: () => agentName(entry.agent_id) };

  const planIds = plans.map((entry) => entry.agent_plan_id).filter((id): id is string => typeof id === 'string');
  const chosenPlan = plan ?? current ?? planIds[0] ?? null;
  const chosenMode = mode ?? nativeModelMode(settings?.current_selection);
  // Handed back or never set up, the agent routes no task through Norvane: the form says so until a way
  // to delegate is chosen, and has nothing to save before.
  const collaborationOff = collaborationIsOff(settings?.collaboration?.state);
  const chosenTrigger =
    trigger ??
    String((settings?.collaboration?.current_selection as Record<string, Json> | undefined)?.['trigger_mode'] ?? (collaborationOff ? '' : 'explicit'));
  const base = contextId !== null ? keepSpec(contextId, entry.native_target) : null;
  const busy = change.sent.status === 'busy';
  const configured = (): FacetIntent<ModelSelection> | null => {
    if (chosenPlan === null) return null;
    const selection = planSelection(entry.agent_id, chosenPlan, entry.available_surfaces ?? [], chosenMode);
    return selection === null ? null : { intent: 'configure', settings: selection };
  };
  const model = loadedModel ?? configured();
  const tokenShown = token !== '';
  const tokenValid = validAgentToken(token);

  const restorePoint = (facet: Facet): string | null => {
    const ref = facet === 'model' ? settings?.restore_point_ref : settings?.[facet]?.restore_point_ref;
    return typeof ref === 'string' && ref !== '' ? ref : null;
  };

  const sendRetry = async () => {
    if (!settings || contextId === null || typeof settings.operation_id !== 'string') return;
    setRetry({ status: 'busy' });
    const answer = await retryAgentSettings({ schema: retrySchema, context_id: contextId, operation_id: settings.operation_id });
    setRetry(answer.ok ? { status: 'done', value: answer.value } : { status: 'failed', failure: answer.failure });
    if (answer.ok) reload();
  };

  return (
    <article class="card agent-card" data-agent={entry.agent_id} data-context={contextId ?? ''}>
      <div class="card-heading">
        <h2>
          <span data-supplied>{agentName(entry.agent_id)}</span>
        </h2>
        <span>
          <Known prefix="agents_configuration" value={entry.configuration_state ?? ''} name="configuration" />
          {entry.version ? <small class="muted" data-supplied> {entry.version}</small> : null}
        </span>
      </div>
      {entry.status_error ? (
        <p class="failure" data-supplied>
          {entry.status_error}
        </p>
      ) : null}
      {contextId === null || kind === null ? <p class="muted">{t('agents_not_configurable')}</p> : null}
      {settings ? (
        <dl>
          <dt>{t('agents_facet_model')}</dt>
          <dd data-fact="model-state">
            <Known prefix="agents_state" value={settings.state ?? ''} />
            {current !== null ? (
              <>
                {' · '}
                <span data-supplied data-id={current}>
                  {planName(planNames, current)}
                </span>
              </>
            ) : null}
          </dd>
          <dt>{t('agents_facet_collaboration')}</dt>
          <dd data-fact="collaboration-state">
            <Known prefix="agents_state" value={settings.collaboration?.state ?? ''} />
            {/* Handed back or never set up, the agent keeps its own settings: Norvane routes none of its tasks. */}
            {collaborationIsOff(settings.collaboration?.state) ? (
              <>
                {' · '}
                {t('agents_collaboration_off')}
              </>
            ) : null}
          </dd>
          <dt>{t('agents_facet_management_skill')}</dt>
          <dd data-fact="skill-state">
            <Known prefix="agents_state" value={settings.management_skill?.state ?? ''} />
          </dd>
          {(settings.surface_results ?? []).map((result) => (
            <Fragment key={result.surface}>
              <dt>
                <SurfaceName surface={result.surface} />
              </dt>
              <dd data-fact={`surface-${result.surface}`}>
                <Known prefix="agents_surface_state" value={result.state} />
              </dd>
            </Fragment>
          ))}
        </dl>
      ) : null}
      {base !== null && kind !== null ? (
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
                    setLoadedModel(null);
                    setPlan((event.currentTarget as HTMLSelectElement).value);
                  }}
                >
                  {plans.map((entry) => (
                    <option key={entry.agent_plan_id} value={entry.agent_plan_id} data-supplied>
                      {planName(planNames, entry.agent_plan_id ?? '')}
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
                    setLoadedModel(null);
                    setMode((event.currentTarget as HTMLSelectElement).value as NativeModelMode);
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
            {restorePoint('model') !== null ? (
              <button
                type="button"
                class="agent-model-restore"
                disabled={busy}
                onClick={() => {
                  // The form gives up its own choices: what it shows next is the settings restored.
                  setPlan(null);
                  setMode(null);
                  setLoadedModel(null);
                  void change.send('model', restoreSpec(base, 'model', restorePoint('model') ?? ''));
                }}
              >
                {t(kind === 'qoder' ? 'agents_restore_routes' : 'agents_restore_model')}
              </button>
            ) : null}
          </div>
          {restorePoint('model') !== null ? (
            <p class="muted" data-restore-note="model">
              {t(kind === 'qoder' ? 'agents_restore_routes_note' : 'agents_restore_model_note')}
            </p>
          ) : null}
          <div class="sent-line"><SentView sent={change.sent} change={tracked} part="model" /></div>
          {loadedModel !== null ? <p class="muted" data-loaded-model>{t('agents_previous_review')}</p> : null}
          <PreviousRoutingView entry={entry} load={setLoadedModel} />

          <h3>{t('agents_collaboration_heading')}</h3>
          <div class="form-row">
            <select class="agent-trigger" value={chosenTrigger} onChange={(event) => setTrigger((event.currentTarget as HTMLSelectElement).value)}>
              {chosenTrigger === '' ? (
                <option value="" disabled>
                  {t('agents_collaboration_off')}
                </option>
              ) : null}
              <option value="explicit">{t('agents_trigger_explicit')}</option>
              <option value="delegate_by_default">{t('agents_trigger_delegate_by_default')}</option>
            </select>
            <button
              type="button"
              class="agent-collaboration-save"
              disabled={busy || chosenTrigger === ''}
              onClick={() => void change.send('collaboration', { ...base, collaboration: { intent: 'configure', settings: { trigger_mode: chosenTrigger } } })}
            >
              {t('save')}
            </button>
            {restorePoint('collaboration') !== null ? (
              <button
                type="button"
                class="agent-collaboration-restore"
                disabled={busy}
                onClick={() => {
                  setTrigger(null);
                  void change.send('collaboration', restoreSpec(base, 'collaboration', restorePoint('collaboration') ?? ''));
                }}
              >
                {t('agents_restore_collaboration')}
              </button>
            ) : null}
          </div>
          {restorePoint('collaboration') !== null ? (
            <p class="muted" data-restore-note="collaboration">
              {t('agents_restore_collaboration_note')}
            </p>
          ) : null}
          <div class="sent-line"><SentView sent={change.sent} change={tracked} part="collaboration" /></div>

          <h3>{t('agents_skill_heading')}</h3>
          <div class="form-row">
            {/* An installed skill is not offered again; one changed outside Norvane may be put back. */}
            {settings?.management_skill?.state === 'configured' ? (
              <span class="muted" data-skill-installed>
                {t('agents_skill_installed')}
              </span>
            ) : (
              <button type="button" class="agent-skill-install" disabled={busy} onClick={() => void change.send('skill', { ...base, management_skill: { intent: 'configure', settings: {} } })}>
                {t(settings?.management_skill?.state === 'drift' ? 'agents_skill_reinstall' : 'agents_skill_install')}
              </button>
            )}
            {/* Installing the skill makes its restore point: the restore and its sentence keep their room
                before, so that their coming moves nothing below. */}
            {restorePoint('management_skill') !== null ? (
              <button
                type="button"
                class="agent-skill-restore"
                disabled={busy}
                onClick={() => void change.send('skill', restoreSpec(base, 'management_skill', restorePoint('management_skill') ?? ''))}
              >
                {t('agents_restore_skill')}
              </button>
            ) : (
              <button type="button" class="room-kept" aria-hidden="true" tabIndex={-1} disabled>
                {t('agents_restore_skill')}
              </button>
            )}
          </div>
          {restorePoint('management_skill') !== null ? (
            <p class="muted" data-restore-note="skill">
              {t('agents_restore_skill_note')}
            </p>
          ) : (
            <p class="muted room-kept" aria-hidden="true">
              {t('agents_restore_skill_note')}
            </p>
          )}
          <div class="sent-line"><SentView sent={change.sent} change={tracked} part="skill" /></div>

          <h3>{t('agents_token_heading')}</h3>
          <p class="muted">{t('agents_token_note')}</p>
          <div class="form-row">
            <SecretInput class="agent-token" value={token} onValue={setToken} aria-invalid={tokenShown && !tokenValid ? 'true' : undefined} />
            <button
              type="button"
              class="agent-token-save"
              data-default-action
              disabled={busy || !tokenValid || model === null || model.intent !== 'configure'}
              onClick={() => {
                if (model === null) return;
                const typed = token;
                setToken('');
                void change.send('token', { ...base, model }, typed);
              }}
            >
              {t('save')}
            </button>
            <PageConfirm
              name="regenerate-token"
              label={t('agents_token_regenerate')}
              question={t('agents_token_regenerate_question')}
              confirmLabel={t('agents_token_regenerate_confirm')}
              destructive
              disabled={busy}
              confirm={() => change.send('token', { ...base, access_token: { intent: 'regenerate' } })}
            />
          </div>
          {tokenShown && !tokenValid ? <p class="failure">{t('agents_token_invalid')}</p> : null}
          <div class="sent-line"><SentView sent={change.sent} change={tracked} part="token" /></div>

          {retryable(entry) ? (
            <div class="agent-retry">
              <PageConfirm id={`retry-${contextId}`} label={t('agents_retry')} question={t('agents_retry_question')} disabled={retry?.status === 'busy'} confirm={() => void sendRetry()} />
              {retry?.status === 'done' ? (
                <div data-retried>
                  <p>{t('agents_retry_sent')}</p>
                  <DetailsFold record={retry.value} />
                </div>
              ) : null}
              {retry?.status === 'failed' ? <FailureView failure={retry.failure} change /> : null}
            </div>
          ) : null}

          <h3>{t('agents_checks_heading')}</h3>
          <AgentChecks agentId={entry.agent_id} targets={settings?.live_check_targets} collaborationOff={collaborationOff} />
          <CodexLaunch agentId={entry.agent_id} contextId={contextId} />
        </>
      ) : null}
    </article>
  );
}
