// One saved source's page: its facts and models, a fresh check, its keys (masked), key budgets, per-model
// defaults, prices and network policy.
import { Fragment } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

import type { CommandFailure } from '../../client/failure';
import { failureCode } from '../../client/failure';
import { numberText } from '../../client/json';
import {
  type ComputeManagementSnapshot,
  type ComputeSource,
  type ConnectionCheckViewV2,
  type KeyEdit,
  type KeyMasks,
  type SourceNetworkView,
  applyComputeSave,
  applyNativeSourceNetwork,
  cancelModelConnectionCheck,
  checkSavedModelConnectionV2,
  computeKeyMasks,
  computeManagementSnapshot,
  nativeSourceNetwork,
  previewComputeSave,
  previewNativeSourceNetwork,
  registerProtectedModelInput,
  releaseProtectedModelInput,
} from '../../client/models';
import { CardHeading, Fact, FailureView } from '../../components/common';
import { askingAbout } from '../../confirmations';
import { useEditsClaim } from '../../unsaved-work';
import { navigate } from '../../router';
import { formatList } from '../../format';
import { t } from '../../texts';
import { SecretInput } from '../../components/secret-input';
import { AppendModelsSection } from './append-models';
import { CheckStages, NetworkEvidence, RouteView } from './check-view';
import { KeyStateSection } from './key-state';
import { NetworkFormView } from './network-form';
import { type ReadState, freshId, useRead } from './read';
import { type NetworkForm, keyTravelsInClear, networkPolicyOf } from './rules';
import { currentKeyMasks, savedSourceChange, sourceChange, sourceEditRemoval } from './changes';
import { type Removal, type ResourceNames, SaveFlow, sourceResourceNames } from './save-flow';
import { DefaultsSection } from './defaults';
import { BudgetsSection, PricesSection } from './source-money';
import { ValueText } from './value-text';

// An act chosen on the sources list that the source's page carries out: the page opens with it begun.
type SourceIntent = 'remove_models';
let pendingIntent: { sourceId: string; intent: SourceIntent } | null = null;

export function openSourceFor(sourceId: string, intent: SourceIntent): void {
  pendingIntent = { sourceId, intent };
  navigate(`/models/sources/${encodeURIComponent(sourceId)}`);
}

// Whether the page of `sourceId` was opened for `intent`; the intent is used up once asked for.
function takeIntent(sourceId: string, intent: SourceIntent): boolean {
  const pending = pendingIntent;
  if (pending === null || pending.sourceId !== sourceId || pending.intent !== intent) return false;
  pendingIntent = null;
  return true;
}

export function SourceDetailPage({ sourceId }: { sourceId: string }) {
  const snapshot = useRead(() => computeManagementSnapshot(), [sourceId]);
  const back = (
    <button type="button" data-action="back" onClick={() => navigate('/models/sources')}>
      {t('models_back_to_sources')}
    </button>
  );
  if (snapshot.state.kind === 'loading') return <p>{t('loading')}</p>;
  if (snapshot.state.kind === 'failed') {
    return (
      <>
        <FailureView failure={snapshot.state.failure} />
        {back}
      </>
    );
  }
  const source = snapshot.state.value.sources.find((entry) => entry.source_id === sourceId);
  if (source === undefined) {
    return (
      <>
        <p id="source-missing">{t('models_source_missing')}</p>
        {back}
      </>
    );
  }
  // After a save the source is read again: its sections stay shown until its new revision comes, then start
  // over on it, reads and forms as on a page opened afresh, since what they read and send names the revision.
  return (
    <div class="source-detail" data-source={source.source_id}>
      {back}
      <Fragment key={numberText(source.revision)}>
        <SourceOverview snapshot={snapshot.state.value} source={source} reload={snapshot.reload} />
        <AppendModelsSection snapshot={snapshot.state.value} source={source} reload={snapshot.reload} />
        <SavedCheckSection source={source} />
        <KeySections snapshot={snapshot.state.value} source={source} reload={snapshot.reload} />
        <DefaultsSection snapshot={snapshot.state.value} source={source} />
        <PricesSection source={source} />
        <NetworkSection source={source} />
      </Fragment>
    </div>
  );
}

function SourceOverview({ snapshot, source, reload }: { snapshot: ComputeManagementSnapshot; source: ComputeSource; reload: () => void }) {
  const target = source.target;
  const actions = Array.isArray(source.actions) ? source.actions : [];
  const [removing, setRemoving] = useState<Set<string> | null>(() =>
    actions.includes('remove_models') && takeIntent(source.source_id, 'remove_models') ? new Set() : null,
  );
  const [previewing, setPreviewing] = useState(false);
  return (
    <section class="card" id="source-overview">
      <h2><span data-supplied>{source.display_name}</span></h2>
      <dl>
        <Fact term={t('models_state_label')} name="state">
          <ValueText prefix="models_state" value={source.state ?? 'unknown'} />
        </Fact>
        <Fact term={t('models_access_label')} name="access">
          <ValueText prefix="models_access" value={source.connection_identity?.access_kind ?? 'unknown'} />
        </Fact>
        {target ? (
          <Fact term={t('models_endpoint')} name="endpoint" supplied>
            {`${target.scheme}://${target.authority}${target.request_path ?? ''}`}
          </Fact>
        ) : null}
        <Fact term={t('models_revision')} name="revision">
          {numberText(source.revision)}
        </Fact>
      </dl>
      <h3>{t('models_models_heading')}</h3>
      <ul class="source-models">
        {(source.models ?? []).map((model) => (
          <li key={model.model_ref} data-model={model.model_ref}>
            {removing !== null ? (
              <input
                type="checkbox"
                data-remove={model.model_ref}
                checked={removing.has(model.model_ref)}
                onChange={(event) => {
                  const next = new Set(removing);
                  if ((event.currentTarget as HTMLInputElement).checked) next.add(model.model_ref);
                  else next.delete(model.model_ref);
                  setRemoving(next);
                }}
              />
            ) : null}
            <span data-supplied data-model-id={model.upstream_model_id}>{model.display_name || model.upstream_model_id}</span>{' '}
            <span class="chip">
              <ValueText prefix="models_availability" value={model.presentation?.availability ?? 'unknown'} />
            </span>
          </li>
        ))}
      </ul>
      {actions.includes('remove_models') && removing === null ? (
        <button type="button" data-action="remove-models" onClick={() => setRemoving(new Set())}>
          {t('models_action_remove_models')}
        </button>
      ) : null}
      {removing !== null && !previewing ? (
        <div class="actions">
          <button type="button" class="primary" data-action="preview-removal" disabled={removing.size === 0} onClick={() => setPreviewing(true)}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setRemoving(null)}>
            {t('cancel')}
          </button>
        </div>
      ) : null}
      {removing !== null && previewing ? (
        <SaveFlow
          change={{ text: 'tracker_source_models_remove', name: source.display_name }}
          removal={sourceEditRemoval({ kind: 'remove_models', modelRefs: [] })}
          makePreview={() => previewComputeSave(sourceChange(snapshot, source, { kind: 'remove_models', modelRefs: [...removing] }))}
          apply={applyComputeSave}
          onDone={() => reload()}
          onCancel={() => setPreviewing(false)}
        />
      ) : null}
    </section>
  );
}

type CheckRun =
  | { kind: 'idle' }
  | { kind: 'running'; checkId: string }
  | { kind: 'done'; view: ConnectionCheckViewV2 }
  | { kind: 'failed'; failure: CommandFailure };

function SavedCheckSection({ source }: { source: ComputeSource }) {
  const [run, setRun] = useState<CheckRun>({ kind: 'idle' });
  const edit = useRef(0);
  const start = async () => {
    const checkId = freshId('check');
    edit.current += 1;
    setRun({ kind: 'running', checkId });
    const answer = await checkSavedModelConnectionV2({
      request: { source_id: source.source_id, expected_source_revision: source.revision, edit_revision: edit.current, check_id: checkId },
      network_edit: null,
    });
    setRun(answer.ok ? { kind: 'done', view: answer.value } : { kind: 'failed', failure: answer.failure });
  };
  return (
    <section class="card" id="source-check">
      <CardHeading text={t('models_check_heading')}>
        {run.kind === 'running' ? (
          <button type="button" data-action="cancel-check" onClick={() => void cancelModelConnectionCheck(run.checkId)}>
            {t('cancel')}
          </button>
        ) : (
          <button type="button" data-action="check-source" onClick={() => void start()}>
            {t('check')}
          </button>
        )}
      </CardHeading>
      {run.kind === 'running' ? <p>{t('models_checking')}</p> : null}
      {run.kind === 'failed' ? <FailureView failure={run.failure} /> : null}
      {run.kind === 'done' && run.view.check ? <CheckStages check={run.view.check} /> : null}
      {run.kind === 'done' && run.view.network ? <NetworkEvidence network={run.view.network} /> : null}
    </section>
  );
}

// The keys and their order and use, both naming each key by its masked form, read once for the two.
function KeySections({ snapshot, source, reload }: { snapshot: ComputeManagementSnapshot; source: ComputeSource; reload: () => void }) {
  // The masks are read at the source's revision, which the daemon checks: a save's new revision reads them again.
  const masks = useRead(
    () => computeKeyMasks({ source_id: source.source_id, expected_source_revision: source.revision }),
    [source.source_id, numberText(source.revision)],
  );
  return (
    <>
      <KeysSection snapshot={snapshot} source={source} reload={reload} masks={masks} />
      <KeyStateSection snapshot={snapshot} source={source} reload={reload} masks={masks.state.kind === 'ready' ? masks.state.value.keys : []} />
      <BudgetsSection snapshot={snapshot} source={source} masks={masks.state.kind === 'ready' ? masks.state.value.keys : []} />
    </>
  );
}

function KeysSection(props: {
  snapshot: ComputeManagementSnapshot;
  source: ComputeSource;
  reload: () => void;
  masks: { state: ReadState<KeyMasks>; reload: () => void };
}) {
  const { snapshot, source, reload, masks } = props;
  const [adding, setAdding] = useState(false);
  const [key, setKey] = useState('');
  const [clearConfirmed, setClearConfirmed] = useState(false);
  const [keyFailure, setKeyFailure] = useState<CommandFailure | null>(null);
  const [edits, setEdits] = useState<KeyEdit[] | null>(null);
  const removal = edits === null ? undefined : keyRemoval(edits, sourceResourceNames(source, masks.state.kind === 'ready' ? masks.state.value.keys : []));
  useEditsClaim(adding, key, { text: 'work_source_keys', name: source.display_name });
  const input = useRef<{ candidate_ref: string; candidate_revision: unknown } | null>(null);
  const saved = useRef(false);
  const release = () => {
    const held = input.current;
    input.current = null;
    if (held !== null && !saved.current) void releaseProtectedModelInput(held as never);
  };
  useEffect(() => release, []);
  const actions = Array.isArray(source.actions) ? source.actions : [];
  const target = source.target;
  const inClear = target ? keyTravelsInClear(`${target.scheme}://${target.authority}`) : false;

  const register = async () => {
    setKeyFailure(null);
    release();
    saved.current = false;
    const registered = await registerProtectedModelInput(key, source.source_id);
    setKey('');
    if (!registered.ok) return setKeyFailure(registered.failure);
    input.current = registered.value.input_candidate as never;
    setEdits([{ action: 'add', input_candidate: registered.value.input_candidate }]);
  };

  return (
    <section class="card" id="source-keys">
      <CardHeading text={t('models_keys_heading')}>
        {actions.includes('add_key') && !adding ? (
          <button type="button" data-action="add-key" onClick={() => setAdding(true)}>
            {t('models_add_key')}
          </button>
        ) : null}
      </CardHeading>
      {masks.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {masks.state.kind === 'failed' ? <FailureView failure={masks.state.failure} /> : null}
      {masks.state.kind === 'ready' ? (
        masks.state.value.keys.length === 0 ? (
          <p>{t('models_keys_none')}</p>
        ) : (
          <ul class="key-list">
            {currentKeyMasks(masks.state.value.keys, source).map((entry) => (
              <li key={`${entry.key_id}/${numberText(entry.generation)}`} data-key={entry.key_id}>
                <code data-supplied data-id={entry.key_id}>
                  {entry.masked_key}
                </code>{' '}
                <button
                  type="button"
                  data-action="remove-key"
                  onClick={() => setEdits([{ action: 'remove', key_id: entry.key_id, expected_generation: entry.generation }])}
                >
                  {t('models_remove_key')}
                </button>
              </li>
            ))}
          </ul>
        )
      ) : null}
      {adding && edits === null ? (
        <div class="add-key">
          <label>
            {t('models_key_label')}
            <SecretInput id="source-key" value={key} onValue={setKey} />
          </label>
          {keyFailure !== null ? <FailureView failure={keyFailure} /> : null}
          {inClear ? (
            <div class="plain-http-warning" role="alert">
              <p>{t('models_plain_http_warning')}</p>
              <label>
                <input type="checkbox" checked={clearConfirmed} onChange={(event) => setClearConfirmed((event.currentTarget as HTMLInputElement).checked)} />
                {t('models_plain_http_confirm')}
              </label>
            </div>
          ) : null}
          <button type="button" class="primary" data-action="preview-key" data-default-action disabled={key === '' || (inClear && !clearConfirmed)} onClick={() => void register()}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setAdding(false)}>
            {t('cancel')}
          </button>
        </div>
      ) : null}
      {edits !== null ? (
        <SaveFlow
          change={{ text: 'tracker_source_keys', name: source.display_name }}
          removal={removal}
          words={edits.some((entry) => entry.action === 'add') ? [t('models_words_key_add', { name: source.display_name })] : undefined}
          askedByProgram={removal !== undefined}
          names={sourceResourceNames(source, editedMasksLast(masks.state.kind === 'ready' ? masks.state.value.keys : [], edits))}
          makePreview={() => previewComputeSave(savedSourceChange(snapshot, source, edits))}
          apply={(request, language, affected) => {
            saved.current = true;
            const applying = () => applyComputeSave(request, language);
            // A removal is asked once, by the program (in general words, naming the key by its mask and id):
            // the page words its question, naming the plans it touches, with the program's words under Details.
            const question =
              removal === undefined
                ? ''
                : t(removal.question, { name: removal.name }) +
                  (affected.length > 0 && language !== 'zh' ? ' ' : '') +
                  (affected.length > 0 ? [t('models_save_affected_plans'), formatList(affected)].join(language === 'zh' ? '' : ' ') : '');
            const asked =
              removal === undefined ? applying() : askingAbout({ question, confirm: t(removal.confirm), destructive: true }, applying);
            return asked.then((answer) => {
              if (!answer.ok && failureCode(answer.failure) === 'MODEL_SAVE_CANCELLED') saved.current = false;
              return answer;
            });
          }}
          onDone={() => {
            setAdding(false);
            reload();
          }}
          onCancel={() => {
            release();
            setEdits(null);
          }}
        />
      ) : null}
    </section>
  );
}

// A key's removal asks in its own words, naming the key by its mask, with a destructive button.
function keyRemoval(edits: KeyEdit[], names: ResourceNames): Removal | undefined {
  const [edit] = edits;
  if (edits.length !== 1 || edit?.action !== 'remove') return undefined;
  return { question: 'models_remove_key_question', confirm: 'models_remove_key_confirm', name: names.get(`compute_key/${edit.key_id}`) ?? '' };
}

function formOfView(view: SourceNetworkView): NetworkForm {
  const policy = view.policy;
  return { mode: policy.mode, proxyUrl: policy.proxy_url ?? '', noProxy: policy.no_proxy ?? '' };
}

function NetworkSection({ source }: { source: ComputeSource }) {
  const network = useRead(() => nativeSourceNetwork(source.source_id), [source.source_id]);
  const [form, setForm] = useState<NetworkForm | null>(null);
  const [previewing, setPreviewing] = useState(false);
  useEditsClaim(form !== null, form, { text: 'work_source_network', name: source.display_name });
  const view = network.state.kind === 'ready' ? network.state.value : null;
  const checked = form === null ? null : networkPolicyOf(form);
  return (
    <section class="card" id="source-network">
      <CardHeading text={t('models_network_heading')}>
        {view !== null && form === null ? (
          <button type="button" data-action="edit-network" onClick={() => setForm(formOfView(view))}>
            {t('models_network_edit')}
          </button>
        ) : null}
      </CardHeading>
      {network.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {network.state.kind === 'failed' ? <FailureView failure={network.state.failure} /> : null}
      {view !== null ? (
        <>
          <dl>
            <Fact term={t('models_network_mode_label')} name="network-mode">
              <ValueText prefix="models_network_mode" value={view.policy.mode} />
            </Fact>
            {view.policy.mode === 'manual' ? (
              <Fact term={t('models_network_proxy_url')} name="network-proxy" supplied>
                {view.policy.proxy_url ?? ''}
              </Fact>
            ) : null}
            <Fact term={t('models_network_state')} name="network-state">
              <ValueText prefix="models_network_state" value={view.application_state ?? 'unknown'} />
            </Fact>
          </dl>
          {view.routes.map((route) => (
            <RouteView key={route.destination} route={route} />
          ))}
          {(view.decisions ?? []).length > 0 ? (
            <p>
              {t('models_network_decisions')} <span data-supplied>{formatList((view.decisions ?? []).map((entry) => entry.display_name))}</span>
            </p>
          ) : null}
        </>
      ) : null}
      {view !== null && form !== null && !previewing ? (
        <>
          <NetworkFormView
            form={form}
            onChange={setForm}
            idPrefix="source"
            routeTarget={{ kind: 'saved', source_id: source.source_id, expected_source_revision: source.revision, protocol: null }}
          />
          <button type="button" class="primary" data-action="preview-network" data-default-action disabled={checked === null || !('policy' in checked)} onClick={() => setPreviewing(true)}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setForm(null)}>
            {t('cancel')}
          </button>
        </>
      ) : null}
      {view !== null && previewing && checked !== null && 'policy' in checked ? (
        <>
          <p class="network-after">
            {t('models_network_after')} <ValueText prefix="models_network_mode" value={checked.policy.mode} />
          </p>
          <SaveFlow
            change={{ text: 'tracker_source_network', name: source.display_name }}
            makePreview={() =>
              previewNativeSourceNetwork({
                source_id: source.source_id,
                expected_source_revision: view.source_revision,
                network_edit: { expected_network_revision: view.network_revision, policy: checked.policy },
              }).then((answer) => (answer.ok ? { ok: true as const, value: answer.value.preview } : answer))
            }
            apply={applyNativeSourceNetwork}
            onDone={() => {
              setForm(null);
              setPreviewing(false);
              network.reload();
            }}
            onCancel={() => setPreviewing(false)}
          />
        </>
      ) : null}
    </section>
  );
}

// A key listed with several generations is named in a preview by the generation the edit was made on.
function editedMasksLast(masks: KeyMasks['keys'], edits: readonly KeyEdit[]): KeyMasks['keys'] {
  const edited = (mask: KeyMasks['keys'][number]) =>
    edits.some((edit) => 'key_id' in edit && 'expected_generation' in edit && edit.key_id === mask.key_id && numberText(edit.expected_generation) === numberText(mask.generation));
  return [...masks.filter((mask) => !edited(mask)), ...masks.filter(edited)];
}
