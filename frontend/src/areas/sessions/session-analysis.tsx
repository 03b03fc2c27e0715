// The analysis views of recorded sessions over the last 30 days: conversations, one conversation, routing,
// model switches, cost ranking and the savings summary.
import { useState } from 'preact/hooks';

import { observationRead, readRequest } from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import { BarChart, type SessionSummary, SessionTable, UsageFigures, requestsByDay, sessionSummaries, usageFigures } from '../../components/usage-views';
import { useCommandView } from '../../components/use-command';
import { type PlanNames, useModelNames } from '../../names';
import { t } from '../../texts';
import { SessionRecord, members, turnsOf } from './session-views';
import { listWindow } from './sessions-rules';

export const analysisViews = ['conversations', 'routing', 'switches', 'cost_ranking', 'savings_summary'] as const;
export type AnalysisView = (typeof analysisViews)[number];

export function analysisQuery(view: AnalysisView, now: number) {
  const span = listWindow(now);
  return readRequest('analysis', {
    view,
    time: { from_ms: span.from_ms, to_ms: span.to_ms },
    analysis_scope: null,
    session_id: null,
    request_id: null,
    plan_id: null,
    agent_id: null,
    query: null,
    basis: null,
    group_by: null,
    currency: null,
    valuation_kind: null,
    reference_binding_id: null,
    limit: 50,
    cursor: null,
  });
}

// One analysis answer by its shape: a list of sessions as a chart of requests by day and a table, value
// figures as labelled cards, a session as its record; anything else under Details.
export function AnalysisAnswer({ value, plans }: { value: unknown; plans: PlanNames }) {
  const record = members(value);
  if (record !== null && (Array.isArray(record['items']) || Array.isArray(record['sessions']))) {
    const sessions = sessionSummaries(record);
    if (sessions.length === 0) return <p class="muted" id="analysis-empty">{t('sessions_analysis_empty')}</p>;
    const items = (Array.isArray(record['items']) ? record['items'] : record['sessions']) as unknown[];
    return <SessionsAnswer sessions={sessions} items={items} record={record} plans={plans} />;
  }
  if (usageFigures(value).length > 0) return <UsageFigures value={value} />;
  if (record !== null && turnsOf(record) !== null) return <SessionRecord value={record} plans={plans} />;
  return <SessionRecord value={value} plans={plans} open />;
}

// A list of sessions: the chart of requests by day and the table, with the models by name.
function SessionsAnswer(props: { sessions: SessionSummary[]; items: unknown[]; record: Record<string, unknown>; plans: PlanNames }) {
  const { sessions, items, record, plans } = props;
  const models = useModelNames(sessions.map((session) => session.model));
  return (
    <>
      <p class="muted">{t('sessions_analysis_note')}</p>
      <BarChart id="analysis-chart" title={t('views_chart_requests_by_day')} bars={requestsByDay(items)} />
      <SessionTable sessions={sessions} plans={plans} models={models} under="/sessions/analysis" />
      <DetailsFold record={record} known={['items', 'sessions', 'next_cursor']} />
    </>
  );
}

export function SessionAnalysis({ plans }: { plans: PlanNames }) {
  const [view, setView] = useState<AnalysisView>('conversations');
  const { view: shown } = useCommandView(() => observationRead(analysisQuery(view, Date.now())), [view]);
  return (
    <section id="session-analysis" class="card">
      <CardHeading text={t('sessions_analysis')}>
        <select id="analysis-view" value={view} onChange={(event) => setView((event.currentTarget as HTMLSelectElement).value as AnalysisView)}>
          {analysisViews.map((each) => (
            <option key={each} value={each}>
              {t(`sessions_analysis_${each}`)}
            </option>
          ))}
        </select>
      </CardHeading>
      {shown.status === 'loading' ? <p>{t('loading')}</p> : null}
      {shown.status === 'failed' ? <FailureView failure={shown.failure} /> : null}
      {shown.status === 'ready' ? <AnalysisAnswer value={shown.value} plans={plans} /> : null}
    </section>
  );
}
