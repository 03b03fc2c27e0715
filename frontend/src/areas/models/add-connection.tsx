// Adding an API connection: a connection option of the catalogue with its models prefilled, the models'
// declared facts, the network form and the key; then the check in five stages and the save. The key text
// stays in its field: just before a check it is registered as a protected input and the field is
// emptied; from then on only the input's reference travels. An input that is not saved is released when
// the key changes or the form is left.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';

import { type CapabilityDeclaration, type FormModel, catalogModelList, endpointAddress, formModels } from '../../catalog-models';
import type { CommandFailure } from '../../client/failure';
import { failureCode } from '../../client/failure';
import {
  type ConnectionCheckViewV2,
  type ConnectionOption,
  type ConnectionOptions,
  type NetworkEdit,
  type ProtectedInputRegistration,
  type UserModelDeclaration,
  applyComputeSave,
  cancelModelConnectionCheck,
  checkRegisteredModelConnectionV2,
  computeConnectionOptions,
  computeManagementSnapshot,
  previewComputeSaveV4,
  registerProtectedModelInput,
  releaseProtectedModelInput,
} from '../../client/models';
import { FailureView } from '../../components/common';
import { navigate } from '../../router';
import { t } from '../../texts';
import { CapabilityEditor } from './capability-editor';
import { CheckStages, NetworkEvidence } from './check-view';
import { NetworkFormView, freshNetworkForm } from './network-form';
import { freshId, useRead } from './read';
import { type NetworkForm, type ReasoningCapability, capabilityProblem, keyTravelsInClear, networkPolicyOf } from './rules';
import { SaveFlow } from './save-flow';

type CheckState =
  | { kind: 'idle' }
  | { kind: 'running'; checkId: string }
  | { kind: 'done'; view: ConnectionCheckViewV2 }
  | { kind: 'failed'; failure: CommandFailure; view: ConnectionCheckViewV2 | null };

// The check view a failed check carries in the daemon's envelope, when it carries one.
function checkInFailure(failure: CommandFailure): ConnectionCheckViewV2 | null {
  if (typeof failure !== 'object' || failure === null || failure.source !== 'backend') return null;
  const data = (failure.envelope as { data?: unknown }).data;
  if (typeof data !== 'object' || data === null || !('check' in data)) return null;
  return data as ConnectionCheckViewV2;
}

function preferredEndpoint(option: ConnectionOption) {
  return [...(option.endpoints ?? [])].sort((a, b) => a.stable_preference - b.stable_preference)[0] ?? null;
}

// The models as the check and the save declare them.
export function declaredModels(option: ConnectionOption, models: FormModel[]): UserModelDeclaration[] {
  const configured = new Set((option['model_configuration_ids'] as string[] | undefined) ?? []);
  return models.map((model) => {
    const capabilities = model.capabilities as CapabilityDeclaration;
    const fromCatalog = configured.has(model.upstream_model_id);
    return {
      upstream_model_id: model.upstream_model_id,
      display_name: model.display_name,
      catalog_configuration_id: fromCatalog ? model.upstream_model_id : null,
      membership: fromCatalog ? 'catalog' : 'user_declared',
      capabilities: {
        tool: capabilities.tool,
        vision: capabilities.vision,
        streaming: capabilities.streaming,
        context_tokens: capabilities.context_tokens,
        max_output_tokens: capabilities.max_output_tokens,
        native_reasoning: capabilities.native_reasoning as never,
      },
    };
  });
}

// The first model whose declared reasoning would be refused, with what is wrong.
function firstCapabilityProblem(models: FormModel[]) {
  for (const model of models) {
    const capabilities = model.capabilities;
    if (capabilities === null) continue;
    const sizes = [capabilities.context_tokens.value, capabilities.max_output_tokens.value];
    if (sizes.some((size) => !Number.isSafeInteger(size) || size < 1)) {
      return { model: model.upstream_model_id, problem: 'size_invalid' as const };
    }
    const problem = capabilityProblem(
      capabilities.native_reasoning.value as ReasoningCapability,
      capabilities.max_output_tokens.value,
    );
    if (problem !== null) return { model: model.upstream_model_id, problem };
  }
  return null;
}

export function AddConnectionPage() {
  const options = useRead(() => computeConnectionOptions(true), []);
  const sources = useRead(() => computeManagementSnapshot(), []);
  return (
    <section class="card" id="add-connection">
      <h2>{t('models_add_heading')}</h2>
      {options.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {options.state.kind === 'failed' ? <FailureView failure={options.state.failure} /> : null}
      {options.state.kind === 'ready' ? (
        <ConnectionForm
          options={options.state.value}
          revisions={sources.state.kind === 'ready' ? sources.state.value.revisions : null}
        />
      ) : null}
      <button type="button" data-action="back" onClick={() => navigate('/models/sources')}>
        {t('models_back_to_sources')}
      </button>
    </section>
  );
}

function ConnectionForm({ options, revisions }: { options: ConnectionOptions; revisions: import('../../client/models').RevisionSet | null }) {
  const [optionId, setOptionId] = useState<string>('');
  const option = options.options.find((entry) => entry.connection_option_id === optionId) ?? null;
  const [displayName, setDisplayName] = useState('');
  const [models, setModels] = useState<FormModel[]>([]);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [network, setNetwork] = useState<NetworkForm>(freshNetworkForm);
  const [key, setKey] = useState('');
  const [clearConfirmed, setClearConfirmed] = useState(false);
  const [keyFailure, setKeyFailure] = useState<CommandFailure | null>(null);
  const [check, setCheck] = useState<CheckState>({ kind: 'idle' });
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const lineage = useMemo(() => freshId('lineage'), []);
  const editRevision = useRef(0);
  const input = useRef<ProtectedInputRegistration | null>(null);
  const savedInput = useRef(false);

  const release = () => {
    const held = input.current;
    input.current = null;
    if (held !== null && !savedInput.current) void releaseProtectedModelInput(held.input_candidate);
  };
  // Leaving the form abandons whatever key was registered and not saved.
  useEffect(() => release, []);

  const choose = (id: string) => {
    const next = options.options.find((entry) => entry.connection_option_id === id) ?? null;
    setOptionId(id);
    setCheck({ kind: 'idle' });
    if (next === null) return setModels([]);
    const list = formModels([], catalogModelList(next as never, options.metadata_catalog), false);
    setModels(list);
    setSelected(new Set(list.slice(0, 1).map((model) => model.upstream_model_id)));
    setDisplayName(next.display_name);
  };

  const endpoint = option === null ? null : preferredEndpoint(option);
  const address = endpoint === null ? '' : endpointAddress(endpoint.base_url, endpoint.request_path);
  const inClear = endpoint !== null && keyTravelsInClear(endpoint.base_url);
  const chosen = models.filter((model) => selected.has(model.upstream_model_id));
  const capability = firstCapabilityProblem(chosen);
  const policy = networkPolicyOf(network);
  const keyGiven = key !== '' || input.current !== null;
  const ready =
    option !== null &&
    chosen.length > 0 &&
    capability === null &&
    'policy' in policy &&
    keyGiven &&
    (!inClear || clearConfirmed) &&
    check.kind !== 'running';

  const networkEdit = (view: ConnectionCheckViewV2 | null): NetworkEdit | null =>
    'policy' in policy
      ? { expected_network_revision: view?.network?.expected_network_revision ?? 0, policy: policy.policy }
      : null;

  const runCheck = async () => {
    if (!ready || option === null || !('policy' in policy)) return;
    setKeyFailure(null);
    if (key !== '') {
      // A new key replaces the input registered before it.
      release();
      const registered = await registerProtectedModelInput(key, null);
      if (!registered.ok) {
        const code = failureCode(registered.failure);
        if (code === 'CREDENTIAL_INPUT_INVALID') return setKeyFailure(registered.failure);
        return setCheck({ kind: 'failed', failure: registered.failure, view: null });
      }
      input.current = registered.value;
      setKey('');
    }
    const held = input.current;
    if (held === null) return;
    const checkId = freshId('check');
    editRevision.current += 1;
    setCheck({ kind: 'running', checkId });
    const answer = await checkRegisteredModelConnectionV2({
      request: {
        inference_model_id: chosen[0]?.upstream_model_id ?? null,
        models: declaredModels(option, chosen),
        connection_option_id: option.connection_option_id,
        display_name: displayName.trim() === '' ? option.display_name : displayName,
        expected_catalog: options.catalog,
        lineage_ref: lineage,
        edit_revision: editRevision.current,
        check_id: checkId,
        input_candidate: held.input_candidate,
      },
      network_edit: { expected_network_revision: 0, policy: policy.policy },
    });
    if (answer.ok) return setCheck({ kind: 'done', view: answer.value });
    if (failureCode(answer.failure) === 'CREDENTIAL_INPUT_INVALID') {
      setKeyFailure(answer.failure);
      return setCheck({ kind: 'idle' });
    }
    setCheck({ kind: 'failed', failure: answer.failure, view: checkInFailure(answer.failure) });
  };

  const cancelCheck = async () => {
    if (check.kind !== 'running') return;
    await cancelModelConnectionCheck(check.checkId);
  };

  const checked = check.kind === 'done' ? check.view : null;
  const candidate = checked?.check?.candidate ?? null;

  return (
    <form class="connection-form" onSubmit={(event) => event.preventDefault()}>
      <label>
        {t('models_option_label')}
        <select id="connection-option" value={optionId} onChange={(event) => choose((event.currentTarget as HTMLSelectElement).value)}>
          <option value="">{t('models_option_choose')}</option>
          {options.options.map((entry) => (
            <option key={entry.connection_option_id} value={entry.connection_option_id} data-supplied>
              {entry.display_name}
            </option>
          ))}
        </select>
      </label>
      {option !== null ? (
        <>
          <p class="endpoint">
            {t('models_endpoint')} <span data-supplied>{address}</span>
          </p>
          <label>
            {t('models_display_name')}
            <input id="connection-name" value={displayName} maxLength={128} onInput={(event) => setDisplayName((event.currentTarget as HTMLInputElement).value)} />
          </label>
          <fieldset class="connection-models">
            <legend>{t('models_models_heading')}</legend>
            {models.length === 0 ? <p>{t('models_models_none')}</p> : null}
            {models.map((model, index) => (
              <div class="connection-model" key={model.upstream_model_id} data-model={model.upstream_model_id}>
                <label>
                  <input
                    type="checkbox"
                    checked={selected.has(model.upstream_model_id)}
                    onChange={(event) => {
                      const next = new Set(selected);
                      if ((event.currentTarget as HTMLInputElement).checked) next.add(model.upstream_model_id);
                      else next.delete(model.upstream_model_id);
                      setSelected(next);
                    }}
                  />
                  <span data-supplied>{model.display_name}</span> <small data-supplied>{model.upstream_model_id}</small>
                </label>
                {selected.has(model.upstream_model_id) && model.capabilities !== null ? (
                  <CapabilityEditor
                    declaration={model.capabilities}
                    onChange={(capabilities) =>
                      setModels(models.map((entry, position) => (position === index ? { ...entry, capabilities } : entry)))
                    }
                  />
                ) : null}
              </div>
            ))}
            {capability !== null ? (
              <p class="field-problem" data-problem={capability.problem}>
                {t(`models_capability_${capability.problem}`)} <span data-supplied>{capability.model}</span>
              </p>
            ) : null}
          </fieldset>
          <NetworkFormView
            form={network}
            onChange={setNetwork}
            idPrefix="connection"
            routeTarget={{ kind: 'registered', connection_option_id: option.connection_option_id, protocol: endpoint?.protocol ?? null }}
          />
          <label>
            {t('models_key_label')}
            <input
              id="connection-key"
              type="password"
              autoComplete="off"
              value={key}
              aria-invalid={keyFailure !== null}
              placeholder={input.current !== null ? t('models_key_registered') : ''}
              onInput={(event) => setKey((event.currentTarget as HTMLInputElement).value)}
            />
          </label>
          {keyFailure !== null ? <FailureView failure={keyFailure} /> : null}
          {inClear ? (
            <div class="plain-http-warning" role="alert">
              <p>{t('models_plain_http_warning')}</p>
              <label>
                <input
                  id="connection-plain-http"
                  type="checkbox"
                  checked={clearConfirmed}
                  onChange={(event) => setClearConfirmed((event.currentTarget as HTMLInputElement).checked)}
                />
                {t('models_plain_http_confirm')}
              </label>
            </div>
          ) : null}
          <div class="actions">
            <button type="button" class="primary" data-action="check-connection" disabled={!ready} onClick={() => void runCheck()}>
              {t('check')}
            </button>
            {check.kind === 'running' ? (
              <>
                <span>{t('models_checking')}</span>
                <button type="button" data-action="cancel-check" onClick={() => void cancelCheck()}>
                  {t('cancel')}
                </button>
              </>
            ) : null}
          </div>
          {check.kind === 'failed' ? <FailureView failure={check.failure} /> : null}
          {(checked ?? (check.kind === 'failed' ? check.view : null))?.check ? (
            <CheckStages check={(checked ?? (check as { view: ConnectionCheckViewV2 }).view).check!} />
          ) : null}
          {(checked ?? (check.kind === 'failed' ? check.view : null))?.network ? (
            <NetworkEvidence network={(checked ?? (check as { view: ConnectionCheckViewV2 }).view).network!} />
          ) : null}
          {candidate !== null && !saving && !saved ? (
            <button type="button" class="primary" data-action="save-connection" disabled={revisions === null} onClick={() => setSaving(true)}>
              {t('models_save_connection')}
            </button>
          ) : null}
          {candidate !== null && saving && input.current !== null && revisions !== null ? (
            <SaveFlow
              makePreview={() =>
                previewComputeSaveV4(
                  {
                    schema: 'norvane.compute-management-change/v2',
                    subject: { kind: 'candidate', candidate: candidate.candidate },
                    expected_revisions: revisions,
                    selected_model_refs: (candidate.models ?? [])
                      .filter((model) => model.selectable !== false)
                      .map((model) => model.model_ref),
                    intent: 'save_ready',
                    key_edits: [{ action: 'add', input_candidate: (input.current as ProtectedInputRegistration).input_candidate }],
                  },
                  {},
                  networkEdit(checked) as NetworkEdit,
                )
              }
              apply={(request, language) => {
                savedInput.current = true;
                return applyComputeSave(request, language).then((answer) => {
                  if (!answer.ok && failureCode(answer.failure) === 'MODEL_SAVE_CANCELLED') savedInput.current = false;
                  return answer;
                });
              }}
              onDone={() => setSaved(true)}
              onCancel={() => setSaving(false)}
            />
          ) : null}
        </>
      ) : null}
    </form>
  );
}
