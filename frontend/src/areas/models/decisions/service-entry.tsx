// One decision service of the list: what it connects to, its tests (the service's own and the classifier's),
// its editor and its deletion.
import { useState } from 'preact/hooks';

import { sendingConfirmed } from '../../../client/in-flight';
import { type Json, numberText } from '../../../client/json';
import {
  type ApplyResult,
  type DecisionTestCheck,
  type ServiceChange,
  type ServiceRecord,
  testClassifierDecision,
  testDecisionServiceV2,
  testDecisionServiceV3,
} from '../../../client/models-catalog';
import { CodeText, Fact, FailureView } from '../../../components/common';
import { DetailsFold } from '../../../components/details-fold';
import { ChangeText } from '../../../components/operation-tracker';
import { PageConfirm } from '../../../components/page-confirm';
import { useSentChangeWaiting } from '../../../components/use-service-outage';
import { t, tValue } from '../../../texts';
import { serviceVersion, testStillApplies } from '../catalog-rules';
import { ValueText } from '../value-text';
import { type Listed, type Version, connectionOf, saveFor, text } from './listing';
import type { ModelNames } from './model-names';
import { SavedNote } from './saved-note';
import { ServiceEditor } from './service-editor';

// The source whose key a service connected to one of the user's sources uses.
function sourceOf(connection: { [member: string]: Json }): string | null {
  const authentication = connection['authentication'];
  if (authentication === null || typeof authentication !== 'object' || Array.isArray(authentication)) return null;
  const sourceId = (authentication as { [member: string]: Json })['source_id'];
  return typeof sourceId === 'string' ? sourceId : null;
}

export function ServiceEntry(props: {
  version: Version;
  listed: Listed;
  modelNames: ModelNames;
  changed: () => void;
  deleted: (name: string, state: ApplyResult['state']) => void;
}) {
  const { version, listed, modelNames, changed, deleted } = props;
  const { service, view } = listed;
  const connection = connectionOf(service);
  const [test, setTest] = useState<{ check: DecisionTestCheck; destination: string | null } | null>(null);
  const [classifier, setClassifier] = useState<{ outcome: string; branch_id?: string | null } | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [editing, setEditing] = useState(false);
  const [busy, setBusy] = useState(false);
  // A save under way, said once the user has confirmed it in the program's question.
  const [saving, setSaving] = useState(false);
  const confirmed = useSentChangeWaiting();
  const id = text(service['id']);
  // The form of the record itself, whichever version's list showed it.
  const form = serviceVersion(service);
  const modelId = text(connection['model']);
  const sourceId = view?.source?.source_id ?? sourceOf(connection);
  const modelName = modelId !== '' && sourceId !== null ? modelNames(sourceId, modelId) : null;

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
    setSaving(true);
    setSaved(null);
    // Sent at the user's word (the program may ask first, and then it is sent by the answer).
    const answer = await sendingConfirmed(() => saveFor(form)({ change, secret }));
    setBusy(false);
    setSaving(false);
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
        {connection['timeout_ms'] !== undefined && connection['timeout_ms'] !== null ? (
          <Fact term={t('catalog_service_timeout_shown')}>{t('catalog_test_duration', { millis: numberText(connection['timeout_ms']) })}</Fact>
        ) : null}
        <Fact term={t('catalog_service_connection')}>
          {text(connection['kind']) === 'kestrion' ? (
            <ChangeText change={{ text: 'catalog_connection_kind_kestrion', name: 'Kestrion' }} />
          ) : (
            <ValueText prefix="catalog_connection_kind" value={text(connection['kind'])} />
          )}
          {/* The model by the name its source gives it; its id is kept for Details. Then its address. */}
          {modelName !== null ? (
            <>
              {' · '}
              <span data-supplied>{modelName}</span>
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
          ...(modelId !== '' ? [[t('catalog_service_model_id'), modelId] as const] : []),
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
      {saving && confirmed ? (
        <p class="saving" data-saving role="status">
          {t('models_saving')}
        </p>
      ) : (
        <SavedNote result={saved} />
      )}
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
