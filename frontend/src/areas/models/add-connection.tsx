// Adding an API connection: a connection option of the catalogue with its models prefilled, or an
// address typed by hand; the models' declared facts, the network form and the key; then the check in
// five stages and the save. The key text stays in its field: just before a check it is registered as a
// protected input and the field is emptied; from then on only the input's reference travels. An input
// that is not saved is released when the key changes or the form is left.
import { useMemo, useRef, useState } from 'preact/hooks';

import { type CapabilityDeclaration, type FormModel, catalogModelList, defaultDeclaration, endpointAddress, formModels } from '../../catalog-models';
import type { Result } from '../../client/failure';
import {
  type CandidateRef,
  type ConnectionCheckViewV2,
  type ConnectionOption,
  type ConnectionOptions,
  type NetworkPolicy,
  type RevisionSet,
  type UserModelDeclaration,
  checkModelConnectionV2,
  checkRegisteredModelConnectionV2,
  computeConnectionOptions,
  computeManagementSnapshot,
} from '../../client/models';
import type { Revision } from '../../client/models-catalog';
import { FailureView } from '../../components/common';
import { useFocusOnOpen } from '../../components/focus-trap';
import { navigate } from '../../router';
import { useEditsClaim } from '../../unsaved-work';
import { t } from '../../texts';
import { CapabilityEditor } from './capability-editor';
import { CheckAndSave } from './check-and-save';
import { NetworkFormView, freshNetworkForm } from './network-form';
import { type PreparedConnection, preparedExistingSource, preparedModels, preparedOptionId, takePrepared } from './prepared';
import { freshId, useRead } from './read';
import { type NetworkForm, type ReasoningCapability, capabilityProblem, displayNameLimit, displayNameUsable, networkPolicyOf } from './rules';

const customOption = '__custom';

function preferredEndpoint(option: ConnectionOption) {
  return [...(option.endpoints ?? [])].sort((a, b) => a.stable_preference - b.stable_preference)[0] ?? null;
}

// The models as the check and the save declare them; those of `configured` come from the catalogue.
export function declaredModels(models: FormModel[], configured: ReadonlySet<string>): UserModelDeclaration[] {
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

// The first model whose declared facts would be refused, with what is wrong.
export function firstCapabilityProblem(models: FormModel[]) {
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
  const [prepared, setPrepared] = useState<PreparedConnection | null>(takePrepared);
  const [chosenOptionId, setOptionId] = useState<string | null>(null);
  const revisions = sources.state.kind === 'ready' ? sources.state.value.revisions : null;
  const ready = options.state.kind === 'ready' ? options.state.value : null;
  const preparedOption =
    prepared !== null && ready !== null ? preparedOptionId(prepared, ready.options.map((entry) => entry.connection_option_id)) : null;
  // A prepared connection opens on its own option until the user picks another.
  const optionId = chosenOptionId ?? preparedOption ?? '';
  const carried = prepared !== null && preparedOption !== null && optionId === preparedOption ? prepared : null;
  const existing = preparedExistingSource(prepared, sources.state);
  // A connection the scan found saved is offered for checking only once its source is known.
  const held = existing.kind === 'waiting' || existing.kind === 'unreadable' || existing.kind === 'gone';
  // Opened, the form takes the keyboard at its first field once the providers are read.
  const form = useRef<HTMLElement>(null);
  useFocusOnOpen(form, ready !== null);
  return (
    <section class="card" id="add-connection" ref={form}>
      {/* The way back stands in the heading, apart from the form's own buttons at its foot. */}
      <div class="card-heading">
        <h2>{t('models_add_heading')}</h2>
        <button type="button" data-action="back" onClick={() => navigate('/models/sources')}>
          {t('models_back_to_sources')}
        </button>
      </div>
      {prepared !== null ? (
        <div class="prepared-connection" id="prepared-connection" data-candidate={prepared.candidate.candidate.candidate_ref}>
          <h3>{t('models_prepared_heading')}</h3>
          <p>
            <strong data-supplied>{prepared.candidate.display_name}</strong> <small data-supplied>{prepared.point.agent_id}</small>
          </p>
          <p>{t('models_prepared_notice')}</p>
          {existing.kind === 'saved' ? (
            <p id="prepared-existing-source" data-source={existing.source_id}>
              {t('models_prepared_updates_source', { name: existing.display_name })}
            </p>
          ) : null}
          {existing.kind === 'waiting' ? <p id="prepared-source-waiting">{t('models_prepared_source_waiting')}</p> : null}
          {existing.kind === 'unreadable' ? (
            <div id="prepared-source-unreadable">
              <p>{t('models_prepared_source_unreadable')}</p>
              <FailureView failure={existing.failure} />
              <button type="button" data-action="reread-sources" onClick={sources.reload}>
                {t('refresh')}
              </button>
            </div>
          ) : null}
          {existing.kind === 'gone' ? <p class="advice" id="prepared-source-gone">{t('models_prepared_source_gone')}</p> : null}
          {ready !== null && preparedOption === null ? <p class="advice" id="prepared-option-missing">{t('models_prepared_option_missing')}</p> : null}
          <button
            type="button"
            data-action="dismiss-prepared"
            onClick={() => {
              setPrepared(null);
              setOptionId('');
            }}
          >
            {t('models_prepared_dismiss')}
          </button>
        </div>
      ) : null}
      {options.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {options.state.kind === 'failed' ? <FailureView failure={options.state.failure} /> : null}
      {ready !== null ? (
        <form class="connection-form" onSubmit={(event) => event.preventDefault()}>
          <label>
            {t('models_option_label')}
            <select id="connection-option" value={optionId} onChange={(event) => setOptionId((event.currentTarget as HTMLSelectElement).value)}>
              <option value="">{t('models_option_choose')}</option>
              {ready.options.map((entry) => (
                <option key={entry.connection_option_id} value={entry.connection_option_id} data-supplied>
                  {entry.display_name}
                </option>
              ))}
              <option value={customOption}>{t('models_option_custom')}</option>
            </select>
          </label>
          {optionId === customOption ? <CustomConnection key={customOption} revisions={revisions} /> : null}
          {ready.options
            .filter((entry) => entry.connection_option_id === optionId && !(carried !== null && held))
            .map((entry) => (
              <OptionConnection
                key={`${entry.connection_option_id}/${carried === null ? '' : carried.candidate.candidate.candidate_ref}`}
                options={ready}
                option={entry}
                revisions={revisions}
                prepared={carried}
                existing={carried !== null && existing.kind === 'saved' ? existing : null}
              />
            ))}
        </form>
      ) : null}
    </section>
  );
}

// The models of a connection, each chosen or not, with its declared facts.
function ModelChoice(props: {
  models: FormModel[];
  selected: ReadonlySet<string>;
  onModels: (models: FormModel[]) => void;
  onSelected: (selected: Set<string>) => void;
}) {
  const { models, selected, onModels, onSelected } = props;
  const chosen = models.filter((model) => selected.has(model.upstream_model_id));
  const capability = firstCapabilityProblem(chosen);
  return (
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
                onSelected(next);
              }}
            />
            <span data-supplied>{model.display_name || model.upstream_model_id}</span>
          </label>
          {selected.has(model.upstream_model_id) && model.capabilities !== null ? (
            <CapabilityEditor
              declaration={model.capabilities}
              onChange={(capabilities) => onModels(models.map((entry, position) => (position === index ? { ...entry, capabilities } : entry)))}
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
  );
}

function usePolicy(network: NetworkForm): NetworkPolicy | null {
  const checked = networkPolicyOf(network);
  return 'policy' in checked ? checked.policy : null;
}

function OptionConnection(props: {
  options: ConnectionOptions;
  option: ConnectionOption;
  revisions: RevisionSet | null;
  prepared: PreparedConnection | null;
  // The saved source the prepared connection is already saved as: the check and the save update it.
  existing: { source_id: string; revision: Revision } | null;
}) {
  const { options, option, revisions, prepared, existing } = props;
  const start = useMemo(() => {
    const catalog = formModels([], catalogModelList(option as never, options.metadata_catalog), false);
    return prepared === null ? { models: catalog, selected: catalog.slice(0, 1).map((model) => model.upstream_model_id) } : preparedModels(catalog, prepared);
  }, [option, options, prepared]);
  const [models, setModels] = useState<FormModel[]>(start.models);
  const [selected, setSelected] = useState<Set<string>>(() => new Set(start.selected));
  const [displayName, setDisplayName] = useState(prepared === null ? option.display_name : prepared.candidate.display_name);
  const [network, setNetwork] = useState<NetworkForm>(freshNetworkForm);
  useEditsClaim(true, { selected: [...selected], displayName, network }, { text: 'models_add_heading' });
  const lineage = useMemo(() => freshId('lineage'), []);
  const endpoint = preferredEndpoint(option);
  const configured = new Set((option['model_configuration_ids'] as string[] | undefined) ?? []);
  const chosen = models.filter((model) => selected.has(model.upstream_model_id));
  const policy = usePolicy(network);
  const complete =
    chosen.length > 0 &&
    firstCapabilityProblem(chosen) === null &&
    policy !== null &&
    (displayName.trim() === '' || displayNameUsable(displayName));

  const check = (input: CandidateRef | null, checkId: string, editRevision: number): Promise<Result<ConnectionCheckViewV2>> =>
    checkRegisteredModelConnectionV2({
      request: {
        inference_model_id: chosen[0]?.upstream_model_id ?? null,
        models: declaredModels(chosen, configured),
        connection_option_id: option.connection_option_id,
        display_name: displayName.trim() === '' ? option.display_name : displayName,
        expected_catalog: options.catalog,
        // A prepared connection's check continues the candidate the scan gave.
        ...(prepared === null ? {} : { candidate_ref: prepared.candidate.candidate.candidate_ref }),
        ...(existing === null ? {} : { existing_source_id: existing.source_id, expected_source_revision: existing.revision }),
        lineage_ref: lineage,
        edit_revision: editRevision,
        check_id: checkId,
        input_candidate: input as CandidateRef,
      },
      network_edit: { expected_network_revision: 0, policy: policy as NetworkPolicy },
    });

  return (
    <>
      <p class="endpoint">
        {t('models_endpoint')} <span data-supplied>{endpoint === null ? '' : endpointAddress(endpoint.base_url, endpoint.request_path)}</span>
      </p>
      <label>
        {t('models_display_name')}
        <input id="connection-name" value={displayName} maxLength={displayNameLimit} onInput={(event) => setDisplayName((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <ModelChoice models={models} selected={selected} onModels={setModels} onSelected={setSelected} />
      <NetworkFormView
        form={network}
        onChange={setNetwork}
        idPrefix="connection"
        routeTarget={{ kind: 'registered', connection_option_id: option.connection_option_id, protocol: endpoint?.protocol ?? null }}
      />
      <CheckAndSave
        name={displayName.trim()}
        complete={complete}
        keyRequired
        address={endpoint?.base_url ?? ''}
        policy={policy}
        revisions={revisions}
        check={check}
      />
    </>
  );
}

const protocols = ['chat_completions', 'messages', 'responses'] as const;
type Protocol = (typeof protocols)[number];

// The protocol profile a typed connection is checked with, by its protocol.
const protocolProfiles: Record<Protocol, string> = {
  chat_completions: 'openai-chat',
  messages: 'anthropic-messages',
  responses: 'openai-responses',
};

type Authentication = { kind: 'bearer' } | { kind: 'api_key_header'; header: string } | { kind: 'none' };

// The draft of a connection typed by hand, as the check sends it.
export function connectionDraft(fields: {
  lineage: string;
  name: string;
  baseUrl: string;
  protocol: Protocol;
  authentication: Authentication;
  models: UserModelDeclaration[];
  editRevision: number;
  checkId: string;
}) {
  return {
    inference_model_id: fields.models[0]?.upstream_model_id ?? null,
    candidate_ref: null,
    lineage_ref: fields.lineage,
    display_name: fields.name,
    existing_source_id: null,
    expected_source_revision: null,
    edit_revision: fields.editRevision,
    check_id: fields.checkId,
    base_url: fields.baseUrl.trim(),
    base_kind: 'api_root',
    request_path_override: null,
    inventory_path_override: null,
    protocol: fields.protocol,
    protocol_profile_id: protocolProfiles[fields.protocol],
    protocol_profile_revision: 1,
    authentication: fields.authentication,
    additional_endpoints: [],
    configuration_revision: 0,
    models: fields.models,
  };
}

// An http or https address with a host, as typed.
function addressUsable(text: string): boolean {
  try {
    const url = new URL(text.trim());
    return (url.protocol === 'http:' || url.protocol === 'https:') && url.hostname !== '';
  } catch {
    return false;
  }
}

function CustomConnection({ revisions }: { revisions: RevisionSet | null }) {
  const [name, setName] = useState('');
  const [baseUrl, setBaseUrl] = useState('');
  const [protocol, setProtocol] = useState<Protocol>('chat_completions');
  const [authKind, setAuthKind] = useState<Authentication['kind']>('bearer');
  const [header, setHeader] = useState('x-api-key');
  const [modelId, setModelId] = useState('');
  const [models, setModels] = useState<FormModel[]>([]);
  const [selected, setSelected] = useState<Set<string>>(new Set());
  const [network, setNetwork] = useState<NetworkForm>(freshNetworkForm);
  useEditsClaim(true, { name, baseUrl, protocol, authKind, header, modelId, models, selected: [...selected], network }, { text: 'models_add_heading' });
  const lineage = useMemo(() => freshId('lineage'), []);
  const chosen = models.filter((model) => selected.has(model.upstream_model_id));
  const policy = usePolicy(network);
  const authentication: Authentication =
    authKind === 'api_key_header' ? { kind: authKind, header: header.trim() } : { kind: authKind };
  const complete =
    displayNameUsable(name) &&
    addressUsable(baseUrl) &&
    chosen.length > 0 &&
    firstCapabilityProblem(chosen) === null &&
    policy !== null &&
    (authKind !== 'api_key_header' || header.trim() !== '');

  const addModel = () => {
    const id = modelId.trim();
    if (id === '' || models.some((model) => model.upstream_model_id === id)) return;
    setModels([...models, { upstream_model_id: id, display_name: id, capabilities: defaultDeclaration() }]);
    setSelected(new Set([...selected, id]));
    setModelId('');
  };

  const check = (input: CandidateRef | null, checkId: string, editRevision: number): Promise<Result<ConnectionCheckViewV2>> => {
    const draft = connectionDraft({
      lineage,
      name,
      baseUrl,
      protocol,
      authentication,
      models: declaredModels(chosen, new Set()),
      editRevision,
      checkId,
    });
    return checkModelConnectionV2({
      request: input === null ? { draft } : { draft, input_candidate: input },
      network_edit: { expected_network_revision: 0, policy: policy as NetworkPolicy },
    });
  };

  return (
    <>
      <label>
        {t('models_display_name')}
        <input id="custom-name" value={name} maxLength={displayNameLimit} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('models_endpoint')}
        <input id="custom-base-url" type="url" value={baseUrl} onInput={(event) => setBaseUrl((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('models_protocol')}
        <select id="custom-protocol" value={protocol} onChange={(event) => setProtocol((event.currentTarget as HTMLSelectElement).value as Protocol)}>
          {protocols.map((entry) => (
            <option key={entry} value={entry}>
              {t(`models_protocol_${entry}`)}
            </option>
          ))}
        </select>
      </label>
      <label>
        {t('models_authentication')}
        <select id="custom-authentication" value={authKind} onChange={(event) => setAuthKind((event.currentTarget as HTMLSelectElement).value as Authentication['kind'])}>
          <option value="bearer">{t('models_authentication_bearer')}</option>
          <option value="api_key_header">{t('models_authentication_api_key_header')}</option>
          <option value="none">{t('models_authentication_none')}</option>
        </select>
      </label>
      {authKind === 'api_key_header' ? (
        <label>
          {t('models_authentication_header')}
          <input id="custom-header" value={header} maxLength={128} onInput={(event) => setHeader((event.currentTarget as HTMLInputElement).value)} />
        </label>
      ) : null}
      <label>
        {t('models_model_id')}
        <input id="custom-model-id" value={modelId} maxLength={256} onInput={(event) => setModelId((event.currentTarget as HTMLInputElement).value)} />
        <button type="button" data-action="add-model" disabled={modelId.trim() === ''} onClick={addModel}>
          {t('models_add_model')}
        </button>
      </label>
      <ModelChoice models={models} selected={selected} onModels={setModels} onSelected={setSelected} />
      <NetworkFormView
        form={network}
        onChange={setNetwork}
        idPrefix="custom"
        routeTarget={addressUsable(baseUrl) ? { kind: 'draft', endpoint_url: baseUrl.trim() } : null}
      />
      <CheckAndSave
        name={name.trim()}
        complete={complete}
        keyRequired={authKind !== 'none'}
        address={baseUrl}
        policy={policy}
        revisions={revisions}
        check={check}
      />
    </>
  );
}
