// The analysis views of recorded sessions over the last 30 days: conversations, one conversation, routing,
// model switches, cost ranking and the savings summary.
import { useState } from 'preact/hooks';

import { observationRead, readRequest } from '../../client/sessions';
import { CardHeading, FailureView } from '../../components/common';
import { RecordView } from '../../components/record-view';
import { useCommandView } from '../../components/use-command';
import { t } from '../../texts';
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

export function SessionAnalysis() {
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
      {shown.status === 'ready' ? <RecordView value={shown.value} /> : null}
    </section>
  );
}
