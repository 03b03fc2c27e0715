// The models area's scan page: the connections the agents on this computer are already configured for. A
// point the daemon can turn into a candidate offers Prepare; the others say what they still need.
import { useEffect, useState } from 'preact/hooks';

import {
  type CandidateView,
  type ConnectionPoint,
  type ScanResult,
  computeScan,
  prepareDiscoveredModelConnection,
} from '../../client/models-catalog';
import type { Json } from '../../client/json';
import { DetailsFold } from '../../components/details-fold';
import { agentName, useModelNames } from '../../names';
import { formatList } from '../../format';
import { isJsonRecord } from './model-facts';
import { ValueText } from './value-text';
import { CardHeading, Fact, FailureView } from '../../components/common';
import { t, tValue } from '../../texts';
import type { AreaProps } from '../area-props';
import './catalog.css';
import { navigate } from '../../router';
import { holdPrepared } from './prepared';
import { hermesTarget, hermesDiagnostic, knownScanActions, listedPoints, preparable } from './catalog-rules';

type ScanView = { status: 'idle' | 'loading' } | { status: 'ready'; value: ScanResult } | { status: 'failed'; failure: unknown };

export function ScanPage(_props: AreaProps) {
  const [folder, setFolder] = useState('');
  const [folderInvalid, setFolderInvalid] = useState(false);
  const [view, setView] = useState<ScanView>({ status: 'idle' });

  const scan = async (typed: string) => {
    const target = hermesTarget(typed);
    setFolderInvalid(target === 'invalid');
    if (target === 'invalid') return;
    setView({ status: 'loading' });
    const answer = await computeScan(target);
    setView(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };

  useEffect(() => {
    void scan('');
  }, []);

  // The folder of a Hermes installation is asked for only where the scan found Hermes on this computer
  // (or one was typed): a computer without it has nothing to point to.
  const hermesFound =
    folder !== '' ||
    (view.status === 'ready' &&
      [...(view.value.connections ?? []), ...(view.value.diagnostics ?? [])].some(
        (entry) => typeof entry === 'object' && entry !== null && (entry as { agent_id?: unknown }).agent_id === 'agent_hermes_default',
      ));

  return (
    <div class="models-page" data-page="scan">
      <section class="card" id="compute-scan" data-status={view.status}>
        <CardHeading text={t('catalog_scan_heading')} />
        <form
          class="actions"
          onSubmit={(event) => {
            event.preventDefault();
            void scan(folder);
          }}
        >
          {hermesFound ? (
            <label>
              <span data-supplied>Hermes</span> {t('catalog_scan_hermes_folder')}{' '}
              <input
                type="text"
                data-field="hermes-folder"
                placeholder="/home/me/.hermes"
                value={folder}
                aria-invalid={folderInvalid ? 'true' : undefined}
                onInput={(event) => setFolder((event.currentTarget as HTMLInputElement).value)}
              />
            </label>
          ) : null}
          <button type="submit" data-action="scan" disabled={view.status === 'loading'}>
            {t('catalog_scan_run')}
          </button>
        </form>
        {folderInvalid ? <p class="failure">{t('catalog_scan_folder_invalid')}</p> : null}
        {view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
        {view.status === 'ready' ? <ScanPoints result={view.value} /> : null}
      </section>
    </div>
  );
}

function ScanPoints({ result }: { result: ScanResult }) {
  const points = listedPoints(result.connections);
  return (
    <>
      {hermesDiagnostic(result.diagnostics) ? <p class="advice" data-hermes-notice>{t('catalog_scan_hermes_notice')}</p> : null}
      {points.length === 0 ? <p class="muted">{t('catalog_scan_empty')}</p> : null}
      <ul class="item-list">
        {points.map((point) => (
          <ScanPoint key={point.connection_ref} point={point} />
        ))}
      </ul>
      {result.diagnostics.length > 0 ? (
        <details>
          <summary>{t('catalog_scan_diagnostics', { count: result.diagnostics.length })}</summary>
          <ul>
            {result.diagnostics.map((diagnostic, index) => (
              <li key={index}>
                <ScanDiagnostic diagnostic={diagnostic} />
              </li>
            ))}
          </ul>
        </details>
      ) : null}
    </>
  );
}

// One thing the scan could not read: the agent it concerns and why, the rest of what it reports in Details.
function ScanDiagnostic({ diagnostic }: { diagnostic: Json }) {
  const record = isJsonRecord(diagnostic) ? diagnostic : {};
  const agent = typeof record['agent_id'] === 'string' ? record['agent_id'] : null;
  const reason = typeof record['reason'] === 'string' ? record['reason'] : null;
  return (
    <>
      {agent !== null ? (
        <span data-supplied data-id={agent}>
          {agentName(agent)}
        </span>
      ) : null}
      {agent !== null && reason !== null ? t('models_label_separator') : null}
      {reason !== null ? <ValueText prefix="catalog_scan_reason" value={reason} /> : null}
      {typeof record['native_provider_id'] === 'string' ? (
        <>
          {' '}
          <small class="muted">
            {t('catalog_scan_provider_named')} <code data-supplied>{record['native_provider_id']}</code>
          </small>
        </>
      ) : null}
      <DetailsFold record={diagnostic} known={['agent_id', 'reason', 'native_provider_id', 'model_id']} lines={[[t('catalog_scan_models'), record['model_id']]]} />
    </>
  );
}

function ScanPoint({ point }: { point: ConnectionPoint }) {
  const [prepared, setPrepared] = useState<CandidateView | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  // The declared models by the directory's names; an id the directory does not know stands for itself.
  const modelNames = useModelNames(point.declared_model_ids);

  const prepare = async () => {
    if (point.discovery === null) return;
    setBusy(true);
    const answer = await prepareDiscoveredModelConnection(point.discovery);
    setBusy(false);
    setPrepared(answer.ok ? answer.value : null);
    setFailure(answer.ok ? null : answer.failure);
  };

  return (
    <li data-connection={point.connection_ref}>
      <strong data-supplied>{point.display_name}</strong>
      <dl>
        <Fact term={t('catalog_scan_agent')}>
          <span data-supplied data-id={point.agent_id}>
            {agentName(point.agent_id)}
          </span>
        </Fact>
        <Fact term={t('catalog_scan_state')}>
          <ValueText prefix="catalog_scan_state" value={point.configuration_state} />
        </Fact>
        {point.protocol ? (
          <Fact term={t('catalog_scan_protocol')}>
            <ValueText prefix="models_protocol" value={point.protocol} />
          </Fact>
        ) : null}
        {point.declared_model_ids.length > 0 ? (
          <Fact term={t('catalog_scan_models')} supplied>
            <span data-supplied data-model-ids={point.declared_model_ids.join(' ')}>{formatList(point.declared_model_ids.map((id) => modelNames.get(id) ?? id))}</span>
          </Fact>
        ) : null}
      </dl>
      {preparable(point) ? (
        <button type="button" data-action="prepare" disabled={busy} onClick={() => void prepare()}>
          {t('catalog_scan_prepare')}
        </button>
      ) : (
        <div class="advice" data-actions-required>
          <p>{t('catalog_scan_not_preparable')}</p>
          <ul>
            {point.actions_required.map((action) => (
              <li key={action} data-supplied={knownScanActions.has(action) ? undefined : ''}>
                {tValue('catalog_scan_action', action)}
              </li>
            ))}
          </ul>
        </div>
      )}
      {failure !== null ? <FailureView failure={failure} /> : null}
      {prepared !== null ? (
        <p class="prepared" data-prepared={prepared.candidate.candidate_ref}>
          {t('catalog_scan_prepared')} <span data-supplied>{prepared.display_name}</span>{' '}
          <button
            type="button"
            class="primary"
            data-action="check-prepared"
            onClick={() => {
              holdPrepared({ point, candidate: prepared });
              navigate('/models/sources/new');
            }}
          >
            {t('catalog_scan_check_prepared')}
          </button>
        </p>
      ) : null}
    </li>
  );
}
