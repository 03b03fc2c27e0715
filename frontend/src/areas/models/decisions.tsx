// The models area's decision-services page: the judges a complexity classifier calls. The services of each
// version with their tests, edits and deletions; the compute sources a service can draw on; the decision
// context the daemon resolves for an endpoint and model; and the classifier's header secret, test and API
// contract export.
import { useEffect, useState } from 'preact/hooks';

import type { Result } from '../../client/failure';
import { type Json, numberText, parseNumber, writeJson } from '../../client/json';
import {
  type ApplyResult,
  type ContextPreviewRequest,
  type DecisionServiceView,
  type DecisionSourceSummary,
  type DecisionTestCheck,
  type ServiceChange,
  type ServiceRecord,
  decisionConnectionSources,
  decisionServices,
  decisionServicesV2,
  decisionServicesV3,
  previewDecisionContext,
  saveClassifierHeaderSecret,
  saveClassifierOpenapi,
  saveDecisionService,
  saveDecisionServiceV2,
  saveDecisionServiceV3,
  testClassifierDecision,
  testDecisionServiceV2,
  testDecisionServiceV3,
} from '../../client/models-catalog';
import { CardHeading, CodeText, Fact, FailureView } from '../../components/common';
import { t, tValue } from '../../texts';
import { DetailsFold } from '../../components/details-fold';
import { ChangeText } from '../../components/operation-tracker';
import { ValueText } from './value-text';
import type { AreaProps } from '../area-props';
import {
  nextRevision,
  secretRefused,
  serviceIdValid,
  serviceVersion,
  testStillApplies,
  tokenLimit,
} from './catalog-rules';
import { PageConfirm } from '../../components/page-confirm';
import { keyTravelsInClear } from './rules';
import { useEditsClaim } from '../../unsaved-work';

type Version = 'v3' | 'v2' | 'v1';
const versions: readonly Version[] = ['v3', 'v2', 'v1'];

type Loaded<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

// A listed service the same way for every version: the v1 list holds bare records.
interface Listed {
  service: ServiceRecord;
  view: DecisionServiceView | null;
}

async function listServices(version: Version): Promise<Result<Listed[]>> {
  if (version === 'v1') {
    const answer = await decisionServices();
    return answer.ok ? { ok: true, value: answer.value.services.map((service) => ({ service, view: null })) } : answer;
  }
  const answer = version === 'v3' ? await decisionServicesV3() : await decisionServicesV2();
  return answer.ok
    ? { ok: true, value: answer.value.services.map((view) => ({ service: view.service, view })) }
    : answer;
}

function saveFor(version: Version) {
  return version === 'v3' ? saveDecisionServiceV3 : version === 'v2' ? saveDecisionServiceV2 : saveDecisionService;
}

const text = (value: Json | undefined): string => (typeof value === 'string' ? value : value == null ? '' : writeJson(value));

function connectionOf(service: ServiceRecord): { [member: string]: Json } {
  const connection = service['connection'];
  return connection !== null && typeof connection === 'object' && !Array.isArray(connection) && !('isLosslessNumber' in connection)
    ? (connection as { [member: string]: Json })
    : {};
}

export function DecisionsPage(_props: AreaProps) {
  const [version, setVersion] = useState<Version>('v3');
  const [services, setServices] = useState<Loaded<Listed[]>>({ status: 'loading' });
  const [prefill, setPrefill] = useState<Partial<ContextPreviewRequest> | null>(null);
  const [source, setSource] = useState<DecisionSourceSummary | null>(null);
  // The service the user last deleted: its row leaves the list, so the list itself says what happened.
  const [deleted, setDeleted] = useState<{ name: string; state: ApplyResult['state'] } | null>(null);

  const load = async (which: Version) => {
    setServices({ status: 'loading' });
    const answer = await listServices(which);
    setServices(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };

  useEffect(() => {
    void load(version);
  }, [version]);

  return (
    <div class="models-page" data-page="decisions">
      <section class="card" id="decision-services" data-status={services.status}>
        <CardHeading text={t('catalog_decisions_heading')}>
          <select
            id="decision-version"
            value={version}
            onChange={(event) => setVersion((event.currentTarget as HTMLSelectElement).value as Version)}
          >
            {versions.map((entry) => (
              <option key={entry} value={entry}>
                {tValue('catalog_decision_version', entry)}
              </option>
            ))}
          </select>
          <button type="button" onClick={() => void load(version)}>
            {t('refresh')}
          </button>
        </CardHeading>
        {deleted !== null ? (
          <p id="decision-services-deleted" class="notice" role="status" data-deleted={deleted.state}>
            {t('catalog_service_deleted')}
            <strong data-supplied>{deleted.name}</strong>{' '}
            <small class="muted">{tValue('catalog_apply_state', deleted.state)}</small>
          </p>
        ) : null}
        {services.status === 'loading' ? <p>{t('loading')}</p> : null}
        {services.status === 'failed' ? <FailureView failure={services.failure} /> : null}
        {services.status === 'ready' && services.value.length === 0 ? <p class="muted">{t('catalog_decisions_empty')}</p> : null}
        {services.status === 'ready' ? (
          <ul class="item-list">
            {services.value.map((listed) => (
              <ServiceEntry
                key={text(listed.service['id'])}
                version={version}
                listed={listed}
                changed={() => void load(version)}
                deleted={(name, state) => setDeleted({ name, state })}
              />
            ))}
          </ul>
        ) : null}
      </section>
      <SourcesSection
        onUse={(chosen) => {
          setSource(chosen);
          setPrefill({
            endpoint: chosen.suggestion?.endpoint ?? '',
            model: chosen.suggestion?.model ?? '',
            wire_protocol: chosen.suggestion?.wire_protocol === 'openai_decisions' ? 'openai_decisions' : 'kestrion',
          });
        }}
      />
      <NewService source={source} created={() => (version === 'v3' ? void load(version) : setVersion('v3'))} />
      <ContextPreview prefill={prefill} />
      <ClassifierSection />
    </div>
  );
}

function SavedNote({ result }: { result: ApplyResult | null }) {
  if (result === null) return null;
  return (
    <p class="saved" data-saved={result.state}>
      {t('catalog_saved')} <small class="muted">{tValue('catalog_apply_state', result.state)}</small>
    </p>
  );
}

function ServiceEntry(props: {
  version: Version;
  listed: Listed;
  changed: () => void;
  deleted: (name: string, state: ApplyResult['state']) => void;
}) {
  const { version, listed, changed, deleted } = props;
  const { service, view } = listed;
  const connection = connectionOf(service);
  const [test, setTest] = useState<{ check: DecisionTestCheck; destination: string | null } | null>(null);
  const [classifier, setClassifier] = useState<{ outcome: string; branch_id?: string | null } | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  const id = text(service['id']);
  // The form of the record itself, whichever version's list showed it.
  const form = serviceVersion(service);

  const runTest = async () => {
    if (view === null) return;
    setBusy(true);
    const request = { id, revision: service['revision'] as number, expected_configuration_digest: view.configuration_digest };
    if (version === 'v3') {
      const answer = await testDecisionServiceV3(request);
      setBusy(false);
      setFailure(answer.ok ? null : answer.failure);
      if (answer.ok) {
        const route = (answer.value.network as { route?: { destination?: string } } | null)?.route;
        setTest({ check: answer.value.check, destination: route?.destination ?? null });
      }
    } else {
      const answer = await testDecisionServiceV2(request);
      setBusy(false);
      setFailure(answer.ok ? null : answer.failure);
      if (answer.ok) setTest({ check: answer.value, destination: null });
    }
  };

  const runClassifier = async () => {
    setBusy(true);
    const kind = form === 'v3' ? 'decision_service_v3' : form === 'v2' ? 'decision_service_v2' : 'decision_service';
    const answer = await testClassifierDecision({ kind, service });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setClassifier(answer.ok ? answer.value : null);
  };

  const save = async (change: ServiceChange, secret: string | null) => {
    setBusy(true);
    const answer = await saveFor(form)({ change, secret });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setSaved(answer.ok ? answer.value : null);
    if (answer.ok) {
      setEditing(false);
      if (change.service === null) deleted(text(service['name']) || id, answer.value.state);
      changed();
    }
  };

  const change = (next: ServiceRecord | null): ServiceChange => {
    const base = { id, expected_revision: service['revision'] as number, service: next };
    if (form === 'v1') return base;
    const source = view?.source;
    return {
      ...base,
      expected_source_revisions:
        source && source.revision !== null ? [{ source_id: source.source_id, revision: source.revision }] : [],
    };
  };

  return (
    <li data-service={id}>
      <strong data-supplied>{text(service['name'])}</strong>
      <dl>
        <Fact term={t('catalog_service_revision')}>{numberText(service['revision'])}</Fact>
        <Fact term={t('catalog_service_connection')}>
          {text(connection['kind']) === 'kestrion' ? (
            <ChangeText change={{ text: 'catalog_connection_kind_kestrion', name: 'Kestrion' }} />
          ) : (
            <ValueText prefix="catalog_connection_kind" value={text(connection['kind'])} />
          )}
          {/* The model as typed for the service, to be recognised as typed; then its address. */}
          {text(connection['model']) !== '' ? (
            <>
              {' · '}
              <code data-supplied>{text(connection['model'])}</code>
            </>
          ) : null}
          {text(connection['endpoint']) !== '' ? (
            <>
              {' · '}
              <span data-supplied>{text(connection['endpoint'])}</span>
            </>
          ) : null}
        </Fact>
        {view?.source ? (
          <Fact term={t('catalog_service_source')}>
            <span data-supplied data-id={view.source.source_id}>
              {view.source.display_name ?? t('catalog_source_unnamed')}
            </span>{' '}
            <small>{tValue('catalog_source_state', view.source.state)}</small>
          </Fact>
        ) : null}
        {view && view.related_sources.length > 0 ? (
          <Fact term={t('catalog_service_related')} supplied>
            {view.related_sources.map((source) => source.display_name ?? t('catalog_source_unnamed')).join(t('models_list_separator'))}
          </Fact>
        ) : null}
      </dl>
      <DetailsFold
        lines={[
          [t('catalog_service_id'), id],
          ...(view?.related_sources ?? []).map((source): readonly [string, unknown] => [t('catalog_service_related_id'), source.source_id]),
        ]}
      />
      {test !== null && view !== null ? (
        <p class="test-result" data-test-outcome={test.check.outcome}>
          {tValue('catalog_test_outcome', test.check.outcome)}
          {test.check.failure_code ? (
            <>
              {t('catalog_test_reason_separator')}
              <CodeText code={test.check.failure_code} />
            </>
          ) : null}
          {test.check.duration_millis !== null ? ` · ${t('catalog_test_duration', { millis: numberText(test.check.duration_millis) })}` : ''}
          {test.destination ? (
            <>
              {' · '}
              <span data-supplied>{test.destination}</span>
            </>
          ) : null}
          {!testStillApplies(view, test.check) ? <em> {t('catalog_test_outdated')}</em> : null}
        </p>
      ) : null}
      {classifier !== null ? (
        <p data-classifier-outcome={classifier.outcome}>
          {t('catalog_classifier_result')} {tValue('catalog_test_outcome', classifier.outcome)}
          {classifier.branch_id ? (
            <>
              {' · '}
              <span data-supplied>{classifier.branch_id}</span>
            </>
          ) : null}
        </p>
      ) : null}
      <SavedNote result={saved} />
      {failure !== null ? <FailureView failure={failure} change /> : null}
      <div class="actions">
        {view !== null ? (
          <button type="button" data-action="test-service" disabled={busy} onClick={() => void runTest()}>
            {t('catalog_test_service')}
          </button>
        ) : null}
        <button type="button" data-action="test-classifier" disabled={busy} onClick={() => void runClassifier()}>
          {t('catalog_test_classifier')}
        </button>
        <button type="button" data-action="edit-service" disabled={busy} onClick={() => setEditing(!editing)}>
          {t('catalog_edit_service')}
        </button>
        <PageConfirm
          name="delete-service"
          label={t('catalog_delete_service')}
          question={t('catalog_delete_question')}
          confirmLabel={t('catalog_delete_service_confirm')}
          destructive
          disabled={busy}
          confirm={() => save(change(null), null)}
        />
      </div>
      {editing ? (
        <ServiceEditor
          version={form}
          service={service}
          busy={busy}
          submit={(next, secret) => void save(change(next), secret)}
          cancel={() => setEditing(false)}
        />
      ) : null}
    </li>
  );
}

// The editable parts of a service: its name, endpoint, model and timeout, and a new secret. The saved
// record is the listed one with those parts replaced and its revision raised by one.
function ServiceEditor(props: {
  version: Version;
  service: ServiceRecord;
  busy: boolean;
  submit: (service: ServiceRecord, secret: string | null) => void;
  cancel: () => void;
}) {
  const { version, service, busy, submit, cancel } = props;
  const connection = connectionOf(service);
  const hasModel = typeof connection['model'] === 'string';
  const [name, setName] = useState(text(service['name']));
  const [endpoint, setEndpoint] = useState(text(connection['endpoint']));
  const [model, setModel] = useState(text(connection['model']));
  const [timeout, setTimeoutText] = useState(numberText(connection['timeout_ms'] ?? ''));
  const [secret, setSecret] = useState('');
  const [plainAccepted, setPlainAccepted] = useState(false);
  const [invalid, setInvalid] = useState(false);
  const [secretInvalid, setSecretInvalid] = useState(false);
  useEditsClaim(true, { name, endpoint, model, timeout, secret });

  const warnPlain = secret !== '' && keyTravelsInClear(endpoint);
  const send = () => {
    const timeoutMs = tokenLimit(timeout);
    if (name.trim() === '' || endpoint.trim() === '' || typeof timeoutMs !== 'number') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const refused = secret !== '' && secretRefused(secret, version);
    setSecretInvalid(refused);
    if (refused) return;
    const nextConnection: { [member: string]: Json } = { ...connection, endpoint: endpoint.trim(), timeout_ms: timeoutMs };
    if (hasModel) nextConnection['model'] = model.trim();
    submit(
      { ...service, revision: parseNumber(nextRevision(service['revision'])), name: name.trim(), connection: nextConnection },
      secret === '' ? null : secret,
    );
  };

  return (
    <form
      class="editor"
      data-editor="decision-service"
      onSubmit={(event) => {
        event.preventDefault();
        send();
      }}
    >
      <label>
        {t('catalog_service_name')}{' '}
        <input type="text" data-field="service-name" maxLength={128} value={name} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('catalog_service_endpoint')}{' '}
        <input type="url" data-field="service-endpoint" value={endpoint} onInput={(event) => setEndpoint((event.currentTarget as HTMLInputElement).value)} />
      </label>
      {hasModel ? (
        <label>
          {t('catalog_service_model')}{' '}
          <input type="text" data-field="service-model" value={model} onInput={(event) => setModel((event.currentTarget as HTMLInputElement).value)} />
        </label>
      ) : null}
      <label>
        {t('catalog_service_timeout')}{' '}
        <input type="text" inputMode="numeric" data-field="service-timeout" value={timeout} onInput={(event) => setTimeoutText((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('catalog_service_secret')}{' '}
        <input
          type="password"
          autocomplete="off"
          data-field="service-secret"
          value={secret}
          onInput={(event) => setSecret((event.currentTarget as HTMLInputElement).value)}
        />
      </label>
      {secretInvalid ? <FailureView failure="DECISION_CREDENTIAL_INVALID" /> : null}
      {warnPlain ? (
        <div class="advice" data-plain-warning role="alert">
          <p>{t('models_plain_http_warning')}</p>
          <label>
            <input type="checkbox" checked={plainAccepted} onChange={(event) => setPlainAccepted((event.currentTarget as HTMLInputElement).checked)} />{' '}
            {t('models_plain_http_confirm')}
          </label>
        </div>
      ) : null}
      {invalid ? <p class="failure">{t('catalog_service_invalid')}</p> : null}
      <div class="actions">
        <button type="submit" data-action="save-service" disabled={busy || (warnPlain && !plainAccepted)}>
          {t('save')}
        </button>
        <button type="button" onClick={cancel}>
          {t('cancel')}
        </button>
      </div>
    </form>
  );
}

// A new service (third version): drawing on a ready source chosen in the list of sources (its own key serves the
// service), or a custom endpoint without authentication.
function NewService({ source, created }: { source: DecisionSourceSummary | null; created: () => void }) {
  const [open, setOpen] = useState(false);
  const [id, setId] = useState('');
  const [name, setName] = useState('');
  const [endpoint, setEndpoint] = useState('');
  const [model, setModel] = useState('');
  const [wire, setWire] = useState<'kestrion' | 'openai_decisions'>('kestrion');
  const [timeout, setTimeoutText] = useState('5000');
  const [invalid, setInvalid] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [busy, setBusy] = useState(false);
  const newServiceSaved = useEditsClaim(open, { id, name, endpoint, model, wire, timeout });

  useEffect(() => {
    if (source === null) return;
    setOpen(true);
    setEndpoint(source.suggestion?.endpoint ?? '');
    setModel(source.suggestion?.model ?? '');
    if (source.suggestion?.wire_protocol === 'openai_decisions') setWire('openai_decisions');
    setName((current) => (current === '' ? (source.display_name ?? source.source_id) : current));
  }, [source]);

  const native = source !== null && source.state === 'ready' ? source : null;
  const create = async () => {
    const timeoutMs = tokenLimit(timeout);
    const complete = name.trim() !== '' && endpoint.trim() !== '' && (native === null || model.trim() !== '');
    if (!serviceIdValid(id) || !complete || typeof timeoutMs !== 'number') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const connection: { [member: string]: Json } =
      native !== null
        ? {
            kind: 'native',
            provider: native.provider_label ?? native.display_name ?? native.source_id,
            wire_protocol: wire,
            model: model.trim(),
            endpoint: endpoint.trim(),
            timeout_ms: timeoutMs,
            authentication: { kind: 'shared_source', source_id: native.source_id, source_lineage_digest: native.lineage_digest },
          }
        : { kind: 'custom', endpoint: endpoint.trim(), timeout_ms: timeoutMs, auth_header: null };
    setBusy(true);
    const answer = await saveDecisionServiceV3({
      change: {
        id,
        expected_revision: 0,
        service: { schema: 'norvane.decision-service/v3', id, revision: 1, name: name.trim(), connection },
        expected_source_revisions:
          native !== null && native.revision !== null ? [{ source_id: native.source_id, revision: native.revision }] : [],
      },
      secret: null,
    });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setSaved(answer.ok ? answer.value : null);
    if (!answer.ok) return;
    newServiceSaved();
    created();
  };

  const field = (value: string, set: (next: string) => void, key: string) => (
    <input type="text" data-field={key} value={value} onInput={(event) => set((event.currentTarget as HTMLInputElement).value)} />
  );

  return (
    <section class="card" id="new-decision-service">
      <CardHeading text={t('catalog_new_service_heading')}>
        <button type="button" data-action="new-service" onClick={() => setOpen(!open)}>
          {t('catalog_new_service')}
        </button>
      </CardHeading>
      {open ? (
        <form
          class="editor"
          onSubmit={(event) => {
            event.preventDefault();
            void create();
          }}
        >
          {native !== null ? (
            <p class="muted">
              {t('catalog_new_service_from_source')} <span data-supplied>{native.display_name ?? native.source_id}</span>
            </p>
          ) : (
            <p class="muted">{t('catalog_new_service_custom')}</p>
          )}
          <label>
            {t('catalog_service_id')} {field(id, setId, 'new-service-id')}
          </label>
          <label>
            {t('catalog_service_name')} {field(name, setName, 'new-service-name')}
          </label>
          <label>
            {t('catalog_service_endpoint')} {field(endpoint, setEndpoint, 'new-service-endpoint')}
          </label>
          {native !== null ? (
            <>
              <label>
                {t('catalog_service_model')} {field(model, setModel, 'new-service-model')}
              </label>
              <label>
                {t('catalog_context_wire')}{' '}
                <select value={wire} onChange={(event) => setWire((event.currentTarget as HTMLSelectElement).value as typeof wire)}>
                  <option value="kestrion" data-supplied>
                    Kestrion
                  </option>
                  <option value="openai_decisions" data-supplied>
                    OpenAI Decisions
                  </option>
                </select>
              </label>
            </>
          ) : null}
          <label>
            {t('catalog_service_timeout')} {field(timeout, setTimeoutText, 'new-service-timeout')}
          </label>
          {invalid ? <p class="failure">{t('catalog_new_service_invalid')}</p> : null}
          <div class="actions">
            <button type="submit" data-action="create-service" disabled={busy}>
              {t('save')}
            </button>
          </div>
        </form>
      ) : null}
      <SavedNote result={saved} />
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}

function SourcesSection({ onUse }: { onUse: (source: DecisionSourceSummary) => void }) {
  const [view, setView] = useState<Loaded<DecisionSourceSummary[]>>({ status: 'loading' });
  useEffect(() => {
    void decisionConnectionSources().then((answer) =>
      setView(answer.ok ? { status: 'ready', value: answer.value.sources } : { status: 'failed', failure: answer.failure }),
    );
  }, []);
  return (
    <section class="card" id="decision-sources" data-status={view.status}>
      <CardHeading text={t('catalog_sources_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && view.value.length === 0 ? <p class="muted">{t('catalog_sources_empty')}</p> : null}
      {view.status === 'ready' ? (
        <ul class="item-list">
          {view.value.map((source) => (
            <li key={source.source_id} data-source={source.source_id} data-source-state={source.state}>
              <strong data-supplied data-id={source.source_id}>
                {source.display_name ?? t('catalog_source_unnamed')}
              </strong>{' '}
              {source.endpoint_host ? <small data-supplied>{source.endpoint_host}</small> : null}{' '}
              <span>{tValue('catalog_source_state', source.state)}</span>
              {source.suggestion && source.state === 'ready' ? (
                <button
                  type="button"
                  data-action="use-source"
                  onClick={() => onUse(source)}
                >
                  {t('catalog_source_use')}
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

function ContextPreview({ prefill }: { prefill: Partial<ContextPreviewRequest> | null }) {
  const [endpoint, setEndpoint] = useState('');
  const [model, setModel] = useState('');
  const [wire, setWire] = useState<'kestrion' | 'openai_decisions'>('kestrion');
  const [mode, setMode] = useState<'automatic' | 'custom'>('automatic');
  const [windowTokens, setWindowTokens] = useState('');
  const [perQuestion, setPerQuestion] = useState('');
  const [longContext, setLongContext] = useState<'automatic' | 'disabled'>('automatic');
  const [invalid, setInvalid] = useState(false);
  const [result, setResult] = useState<{ [member: string]: Json } | null>(null);
  const [failure, setFailure] = useState<unknown>(null);

  useEffect(() => {
    if (prefill === null) return;
    setEndpoint(prefill.endpoint ?? '');
    setModel(prefill.model ?? '');
    if (prefill.wire_protocol) setWire(prefill.wire_protocol);
  }, [prefill]);

  const preview = async () => {
    const window = mode === 'custom' ? tokenLimit(windowTokens) : null;
    const question = mode === 'custom' ? tokenLimit(perQuestion) : null;
    if (endpoint.trim() === '' || model.trim() === '' || window === 'invalid' || question === 'invalid') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const answer = await previewDecisionContext({
      endpoint: endpoint.trim(),
      wire_protocol: wire,
      model: model.trim(),
      policy: {
        mode,
        ...(window !== null ? { window_tokens: window } : {}),
        ...(question !== null ? { per_question_tokens: question } : {}),
        corvatel_long_context: longContext,
      },
    });
    setResult(answer.ok ? answer.value : null);
    setFailure(answer.ok ? null : answer.failure);
  };

  const input = (value: string, set: (next: string) => void, field: string) => (
    <input type="text" data-field={field} value={value} onInput={(event) => set((event.currentTarget as HTMLInputElement).value)} />
  );

  return (
    <section class="card" id="decision-context">
      <CardHeading text={t('catalog_context_heading')} />
      <form
        class="editor"
        onSubmit={(event) => {
          event.preventDefault();
          void preview();
        }}
      >
        <label>
          {t('catalog_service_endpoint')} {input(endpoint, setEndpoint, 'context-endpoint')}
        </label>
        <label>
          {t('catalog_service_model')} {input(model, setModel, 'context-model')}
        </label>
        <label>
          {t('catalog_context_wire')}{' '}
          <select value={wire} onChange={(event) => setWire((event.currentTarget as HTMLSelectElement).value as typeof wire)}>
            <option value="kestrion" data-supplied>
              Kestrion
            </option>
            <option value="openai_decisions" data-supplied>
              OpenAI Decisions
            </option>
          </select>
        </label>
        <label>
          {t('catalog_context_mode')}{' '}
          <select value={mode} onChange={(event) => setMode((event.currentTarget as HTMLSelectElement).value as typeof mode)}>
            <option value="automatic">{t('catalog_context_automatic')}</option>
            <option value="custom">{t('catalog_context_custom')}</option>
          </select>
        </label>
        {mode === 'custom' ? (
          <>
            <label>
              {t('catalog_context_window')} {input(windowTokens, setWindowTokens, 'context-window')}
            </label>
            <label>
              {t('catalog_context_per_question')} {input(perQuestion, setPerQuestion, 'context-per-question')}
            </label>
          </>
        ) : null}
        <label>
          {t('catalog_context_long')}{' '}
          <select value={longContext} onChange={(event) => setLongContext((event.currentTarget as HTMLSelectElement).value as typeof longContext)}>
            <option value="automatic">{t('catalog_context_automatic')}</option>
            <option value="disabled">{t('catalog_context_disabled')}</option>
          </select>
        </label>
        {invalid ? <p class="failure">{t('catalog_context_invalid')}</p> : null}
        <div class="actions">
          <button type="submit" data-action="preview-context">
            {t('catalog_context_preview')}
          </button>
        </div>
      </form>
      {failure !== null ? <FailureView failure={failure} /> : null}
      {result !== null ? (
        <dl data-context-result>
          <Fact term={t('catalog_context_window')}>
            {t('value_with_note', { value: numberText(result['request_window_tokens']), note: tValue('catalog_context_source', result['request_source']) })}
          </Fact>
          <Fact term={t('catalog_context_per_question')}>
            {t('value_with_note', { value: numberText(result['per_question_window_tokens']), note: tValue('catalog_context_source', result['per_question_source']) })}
          </Fact>
          <Fact term={t('catalog_context_long')}>{result['corvatel_long_context_header'] === true ? t('yes') : t('no')}</Fact>
        </dl>
      ) : null}
    </section>
  );
}

function ClassifierSection() {
  const [secretId, setSecretId] = useState('');
  const [secret, setSecret] = useState('');
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [exported, setExported] = useState(false);
  const [localTest, setLocalTest] = useState<string | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const secretSaved = useEditsClaim(true, { secretId, secret });

  const saveSecret = async () => {
    if (secretId.trim() === '' || secret === '') return;
    setBusy(true);
    const answer = await saveClassifierHeaderSecret({ secret_id: secretId.trim(), secret });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setSaved(answer.ok ? answer.value : null);
    if (!answer.ok) return;
    setSecret('');
    secretSaved();
  };

  const exportContract = async () => {
    setBusy(true);
    const answer = await saveClassifierOpenapi();
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    // A dialog the user cancelled changes nothing and says nothing.
    setExported(answer.ok && answer.value === 'saved');
  };

  const testLocal = async () => {
    setBusy(true);
    const answer = await testClassifierDecision({ kind: 'local_rules' });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setLocalTest(answer.ok ? answer.value.outcome : null);
  };

  return (
    <section class="card" id="classifier">
      <CardHeading text={t('catalog_classifier_heading')} />
      <form
        class="editor"
        onSubmit={(event) => {
          event.preventDefault();
          void saveSecret();
        }}
      >
        <label>
          {t('catalog_classifier_secret_id')}{' '}
          <input type="text" data-field="classifier-secret-id" value={secretId} onInput={(event) => setSecretId((event.currentTarget as HTMLInputElement).value)} />
        </label>
        <label>
          {t('catalog_classifier_secret')}{' '}
          <input
            type="password"
            autocomplete="off"
            data-field="classifier-secret"
            value={secret}
            onInput={(event) => setSecret((event.currentTarget as HTMLInputElement).value)}
          />
        </label>
        <div class="actions">
          <button type="submit" data-action="save-classifier-secret" disabled={busy || secretId.trim() === '' || secret === ''}>
            {t('save')}
          </button>
        </div>
      </form>
      <SavedNote result={saved} />
      {localTest !== null ? (
        <p data-classifier-outcome={localTest}>
          {t('catalog_classifier_result')} {tValue('catalog_test_outcome', localTest)}
        </p>
      ) : null}
      {exported ? <p class="saved" data-exported>{t('catalog_saved')}</p> : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
      <div class="actions">
        <button type="button" data-action="test-local-rules" disabled={busy} onClick={() => void testLocal()}>
          {t('catalog_test_local_rules')}
        </button>
        <button type="button" data-action="export-openapi" disabled={busy} onClick={() => void exportContract()}>
          {t('catalog_export_openapi')}
        </button>
      </div>
    </section>
  );
}
