// One recorded session: its requests, each request's content, facts, catalogue and ancestry, the session's
// routing timeline (read onward from the last watermark) and its deletion.
import { useEffect, useRef, useState } from 'preact/hooks';

import { type Result, failureCode } from '../../client/failure';
import type { Json } from '../../client/json';
import {
  type DeletionDataClass,
  observationDelete,
  observationRead,
  readRequest,
  requestListQuery,
} from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { RecordView } from '../../components/record-view';
import { useCommandView } from '../../components/use-command';
import { navigate } from '../../router';
import { currentLanguage, t } from '../../texts';
import {
  type DeletionResult,
  deletionResult,
  listWindow,
  requestIds,
  timelineLimit,
  timelinePollInterval,
  timelineWatermark,
  transcriptRoot,
  watermarkStale,
} from './sessions-rules';

type RequestTab = 'content' | 'facts' | 'catalog' | 'ancestry';
const requestTabs: readonly RequestTab[] = ['content', 'facts', 'catalog', 'ancestry'];

function tabQuery(tab: Exclude<RequestTab, 'ancestry'>, requestId: string): ReturnType<typeof readRequest> {
  switch (tab) {
    case 'content':
      return readRequest('content', { anchor_offset: null, request_id: requestId, content_id: '', cursor: null });
    case 'facts':
      return readRequest('facts', { include_routing_observations: true, request_id: requestId, limit: 50, cursor: null });
    case 'catalog':
      return readRequest('catalog', {
        request_id: requestId,
        limit: 20,
        cursor: null,
        include_input_selection: false,
        include_semantic_metadata: true,
      });
  }
}

const catalogQuery = (requestId: string) => tabQuery('catalog', requestId);

// A request's ancestry starts at the transcript root its catalogue names; without one there is none to read.
async function readTab(tab: RequestTab, requestId: string): Promise<Result<Json | null>> {
  if (tab !== 'ancestry') return observationRead(tabQuery(tab, requestId));
  const catalog = await observationRead(catalogQuery(requestId));
  if (!catalog.ok) return catalog;
  const root = transcriptRoot(catalog.value);
  if (root === null) return { ok: true, value: null };
  return observationRead(readRequest('ancestry', { request_id: requestId, transcript_root: root }));
}

function RequestDetails({ requestId }: { requestId: string }) {
  const [tab, setTab] = useState<RequestTab>('content');
  const { view } = useCommandView(() => readTab(tab, requestId), [tab, requestId]);
  return (
    <div class="request-details" data-request={requestId}>
      <div class="tabs" role="tablist">
        {requestTabs.map((each) => (
          <button
            key={each}
            id={`request-tab-${each}`}
            type="button"
            role="tab"
            aria-selected={tab === each}
            onClick={() => setTab(each)}
          >
            {t(`sessions_tab_${each}`)}
          </button>
        ))}
      </div>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && view.value === null ? <p class="muted">{t('sessions_no_ancestry')}</p> : null}
      {view.status === 'ready' && view.value !== null ? <RecordView value={view.value} /> : null}
    </div>
  );
}

// The routing timeline, read again every two seconds from the last watermark; one read at a time.
function RoutingTimeline({ sessionId }: { sessionId: string }) {
  const [entries, setEntries] = useState<Json[]>([]);
  const [failure, setFailure] = useState<unknown>(null);
  useEffect(() => {
    let alive = true;
    let timer: number | undefined;
    let watermark: string | null = null;
    const read = async () => {
      const answer = await observationRead(
        readRequest('routing_timeline', {
          session_id: sessionId,
          after_watermark: watermark,
          limit: timelineLimit,
          include_presentation: true,
          include_decision_failure: true,
        }),
      );
      if (!alive) return;
      const code = answer.ok ? null : failureCode(answer.failure);
      if (watermarkStale(answer.ok ? answer.value : undefined, code) && watermark !== null) {
        watermark = null;
        setEntries([]);
        timer = window.setTimeout(() => void read(), 0);
        return;
      }
      if (answer.ok) {
        setFailure(null);
        const mark = timelineWatermark(answer.value);
        const body = answer.value as { entries?: Json[]; items?: Json[] } | null;
        const fresh = (body && (body.entries ?? body.items)) || [];
        if (Array.isArray(fresh) && fresh.length > 0) setEntries((shown) => (watermark === null ? fresh : [...shown, ...fresh]));
        if (mark !== null) watermark = mark;
      } else setFailure(answer.failure);
      timer = window.setTimeout(() => void read(), timelinePollInterval);
    };
    void read();
    return () => {
      alive = false;
      window.clearTimeout(timer);
    };
  }, [sessionId]);
  return (
    <section id="routing-timeline" class="card">
      <CardHeading text={t('sessions_routing_timeline')} />
      {failure !== null ? <FailureView failure={failure} /> : null}
      {entries.length === 0 && failure === null ? <p class="muted">{t('sessions_timeline_empty')}</p> : <RecordView value={entries} />}
    </section>
  );
}

function DeleteSession({ sessionId }: { sessionId: string }) {
  const [dataClass, setDataClass] = useState<DeletionDataClass>('facts_and_content');
  const [busy, setBusy] = useState(false);
  const [result, setResult] = useState<DeletionResult | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const remove = async () => {
    setBusy(true);
    setFailure(null);
    setResult(null);
    // The program asks the user itself, with the counts of what goes.
    const answer = await observationDelete({ session_id: sessionId, data_class: dataClass, language: currentLanguage() });
    setBusy(false);
    if (answer.ok) setResult(deletionResult(answer.value));
    else setFailure(answer.failure);
  };
  const refreshAsked =
    failure !== null && ['DELETION_PREVIEW_UNAVAILABLE', 'DELETION_NOT_CONFIRMED_REFRESH_REQUIRED'].includes(failureCode(failure) ?? '');
  return (
    <section id="delete-session" class="card">
      <CardHeading text={t('sessions_delete_heading')} />
      <label>
        <input type="radio" name="data-class" id="delete-facts-and-content" checked={dataClass === 'facts_and_content'}
          onChange={() => setDataClass('facts_and_content')} /> {t('sessions_delete_everything')}
      </label>
      <label>
        <input type="radio" name="data-class" id="delete-content-only" checked={dataClass === 'content_only'}
          onChange={() => setDataClass('content_only')} /> {t('sessions_delete_content_only')}
      </label>
      <div class="actions">
        <button id="delete-session-go" type="button" disabled={busy || result === 'deleted' || result === 'hidden_until_cleanup'} onClick={() => void remove()}>
          {t('sessions_delete')}
        </button>
      </div>
      {result === 'deleted' ? <p id="delete-result">{t('sessions_deleted')}</p> : null}
      {result === 'hidden_until_cleanup' ? <p id="delete-result">{t('sessions_hidden_until_cleanup')}</p> : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
      {refreshAsked ? (
        <button id="delete-refresh" type="button" onClick={() => setFailure(null)}>
          {t('refresh')}
        </button>
      ) : null}
    </section>
  );
}

export function SessionDetails({ sessionId }: { sessionId: string }) {
  const [chosen, setChosen] = useState<string | null>(null);
  const span = useRef(listWindow(Date.now()));
  const { view } = useCommandView(
    () => observationRead(readRequest('timeline', requestListQuery({ from_ms: 0, to_ms: span.current.to_ms }, { session_id: sessionId }))),
    [sessionId],
  );
  const requests = view.status === 'ready' ? requestIds(view.value) : [];
  const shown = chosen ?? requests[0] ?? null;
  return (
    <div class="session-details" data-session={sessionId}>
      <p>
        <a href="/sessions" onClick={(event) => {
          event.preventDefault();
          navigate('/sessions');
        }}>
          {t('sessions_back')}
        </a>
      </p>
      <h2 id="session-title" data-supplied>{sessionId}</h2>
      <section id="session-requests" class="card">
        <CardHeading text={t('sessions_requests')} />
        {view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
        {view.status === 'ready' && requests.length === 0 ? <RecordView value={view.value} /> : null}
        {requests.length > 0 ? (
          <select id="session-request" value={shown ?? ''} onChange={(event) => setChosen((event.currentTarget as HTMLSelectElement).value)}>
            {requests.map((id) => (
              <option key={id} value={id} data-supplied>
                {id}
              </option>
            ))}
          </select>
        ) : null}
        {shown !== null ? <RequestDetails requestId={shown} /> : null}
      </section>
      <RoutingTimeline sessionId={sessionId} />
      <DeleteSession sessionId={sessionId} />
    </div>
  );
}
