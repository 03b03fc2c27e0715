// One recorded session: its requests, each request's content, facts, catalogue and ancestry, the session's
// routing timeline (read onward from the last watermark) and its deletion.
import { useEffect, useRef, useState } from 'preact/hooks';

import { type Result, failureCode } from '../../client/failure';
import { inBackground } from '../../client/in-flight';
import type { Json } from '../../client/json';
import {
  type DeletionDataClass,
  observationDelete,
  observationRead,
  readRequest,
  requestListQuery,
} from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import { useCommandView } from '../../components/use-command';
import { navigate } from '../../router';
import { formatDateTime } from '../../format';
import { type PlanNames, planName, useModelNames } from '../../names';
import { ModelName, SessionFacts, sessionSummaries } from '../../components/usage-views';
import { currentLanguage, t } from '../../texts';
import {
  carriedSession,
  deletionResult,
  listWindow,
  noticeForList,
  requestIds,
  sessionHeading,
  sessionTime,
  timelineLimit,
  timelinePollInterval,
  timelineWatermark,
  transcriptRoot,
  watermarkStale,
} from './sessions-rules';
import { SessionRecord, members, outcomeText } from './session-views';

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

// The session's title as a record names it; none when it names none.
function titleOf(value: Json | null | undefined): string | null {
  const title = value === null || value === undefined ? undefined : members(value)?.['title'];
  return typeof title === 'string' && title !== '' ? title : null;
}

function RequestDetails({ requestId, plans, onTitle }: { requestId: string; plans: PlanNames; onTitle: (title: string) => void }) {
  const [tab, setTab] = useState<RequestTab>('content');
  const { view } = useCommandView(() => readTab(tab, requestId), [tab, requestId]);
  // The timeline lists requests; the title comes with a request's content.
  const title = view.status === 'ready' ? titleOf(view.value) : null;
  useEffect(() => {
    if (title !== null) onTitle(title);
  }, [title]);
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
      {view.status === 'ready' && view.value !== null ? (
        <SessionRecord value={view.value} plans={plans} open />
      ) : null}
    </div>
  );
}

// The routing timeline, read again every two seconds from the last watermark; one read at a time.
function RoutingTimeline({ sessionId, plans }: { sessionId: string; plans: PlanNames }) {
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
      timer = window.setTimeout(() => void inBackground(read), timelinePollInterval);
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
      {entries.length === 0 && failure === null ? <p class="muted">{t('sessions_timeline_empty')}</p> : <TimelineTable entries={entries} plans={plans} />}
    </section>
  );
}

function firstText(record: Record<string, unknown> | null, names: readonly string[]): string | null {
  for (const name of names) {
    const value = record?.[name];
    if (typeof value === 'string' && value !== '') return value;
  }
  return null;
}

// The routing timeline's entries as a table: when, by which plan, to which model, with what outcome; each
// entry's other members under its Details.
function TimelineTable({ entries, plans }: { entries: readonly Json[]; plans: PlanNames }) {
  const models = useModelNames(entries.map((entry) => firstText(members(entry), ['native_model', 'model'])));
  const known = ['at_ms', 'observed_at_ms', 'recorded_at_ms', 'plan_id', 'native_model', 'model', 'binding_id', 'outcome', 'state'];
  return (
    <div class="table-scroll">
      <table class="data-table" id="routing-timeline-entries">
        <thead>
          <tr>
            <th scope="col">{t('sessions_timeline_time')}</th>
            <th scope="col">{t('sessions_timeline_plan')}</th>
            <th scope="col">{t('sessions_timeline_model')}</th>
            <th scope="col">{t('sessions_timeline_outcome')}</th>
          </tr>
        </thead>
        <tbody>
          {entries.map((entry, index) => {
            const record = members(entry);
            const plan = firstText(record, ['plan_id']);
            const outcome = firstText(record, ['outcome', 'state']);
            const model = firstText(record, ['native_model', 'model']);
            const binding = firstText(record, ['binding_id']);
            return (
              <tr key={index}>
                <td>{formatDateTime(record?.['at_ms'] ?? record?.['observed_at_ms'] ?? record?.['recorded_at_ms'])}</td>
                <td data-supplied data-id={plan ?? undefined}>{plan !== null ? planName(plans, plan) : '—'}</td>
                <td data-supplied={model === null ? '' : undefined}>{model !== null ? <ModelName names={models} id={model} /> : binding ?? '—'}</td>
                <td>
                  {outcome !== null ? outcomeText(outcome) : '—'}
                  <DetailsFold record={record ?? { entry }} known={known} />
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
    </div>
  );
}

function DeleteSession({ sessionId }: { sessionId: string }) {
  const [dataClass, setDataClass] = useState<DeletionDataClass>('facts_and_content');
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const remove = async () => {
    setBusy(true);
    setFailure(null);
    // The program asks the user itself, with the counts of what goes.
    const answer = await observationDelete({ session_id: sessionId, data_class: dataClass, language: currentLanguage() });
    setBusy(false);
    if (!answer.ok) {
      setFailure(answer.failure);
      return;
    }
    const ended = deletionResult(answer.value);
    // A session that is gone (or hidden until it is cleaned up) has nothing left to show: back to the list,
    // which says what happened.
    if (ended === 'deleted' || ended === 'hidden_until_cleanup') {
      noticeForList(ended);
      navigate('/sessions');
    }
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
        <button id="delete-session-go" class="danger" type="button" disabled={busy} onClick={() => void remove()}>
          {t('sessions_delete')}
        </button>
      </div>
      {failure !== null ? <FailureView failure={failure} change /> : null}
      {refreshAsked ? (
        <button id="delete-refresh" type="button" onClick={() => setFailure(null)}>
          {t('refresh')}
        </button>
      ) : null}
    </section>
  );
}

// `back`: the page the session was opened from, which its back link returns to.
export function SessionDetails({ sessionId, plans, back = '/sessions' }: { sessionId: string; plans: PlanNames; back?: string }) {
  const [chosen, setChosen] = useState<string | null>(null);
  const span = useRef(listWindow(Date.now()));
  const { view } = useCommandView(
    () => observationRead(readRequest('timeline', requestListQuery({ from_ms: 0, to_ms: span.current.to_ms }, { session_id: sessionId }))),
    [sessionId],
  );
  // The session as the list knows it: who ran it, when, its counts and cost.
  const { view: listed } = useCommandView(
    () => observationRead(readRequest('sessions', requestListQuery({ from_ms: 0, to_ms: span.current.to_ms }, { session_id: sessionId, limit: 1 }))),
    [sessionId],
  );
  const summary = listed.status === 'ready' ? sessionSummaries(listed.value).find((each) => each.id === sessionId) : undefined;
  const requests = view.status === 'ready' ? requestIds(view.value) : [];
  const shown = chosen ?? requests[0] ?? null;
  const [contentTitle, setContentTitle] = useState<string | null>(null);
  const fromList = carriedSession(sessionId);
  const read = view.status === 'ready' ? view.value : undefined;
  const title = sessionHeading({ title: titleOf(read) ?? contentTitle, when: sessionTime(read) }, fromList);
  return (
    <div class="session-details" data-session={sessionId}>
      <p>
        <a href={back} onClick={(event) => {
          event.preventDefault();
          navigate(back);
        }}>
          {t(back === '/sessions' ? 'sessions_back' : 'sessions_back_analysis')}
        </a>
      </p>
      <h2 id="session-title">
        <span data-supplied>{title}</span>
      </h2>
      {summary !== undefined ? <SessionFacts session={summary} plans={plans} /> : null}
      <section id="session-requests" class="card">
        <CardHeading text={t('sessions_requests')} />
        {view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
        {view.status === 'ready' && requests.length === 0 ? <SessionRecord value={view.value} plans={plans} /> : null}
        {requests.length > 0 ? (
          <select id="session-request" value={shown ?? ''} onChange={(event) => setChosen((event.currentTarget as HTMLSelectElement).value)}>
            {requests.map((id, index) => (
              <option key={id} value={id}>
                {t('sessions_request', { number: index + 1 })}
              </option>
            ))}
          </select>
        ) : null}
        {shown !== null ? <RequestDetails requestId={shown} plans={plans} onTitle={setContentTitle} /> : null}
      </section>
      <RoutingTimeline sessionId={sessionId} plans={plans} />
      <DeleteSession sessionId={sessionId} />
    </div>
  );
}
