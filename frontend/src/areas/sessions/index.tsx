// The sessions area: the list with its search, one session's details, and the analysis views.

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/sessions';
import { navigate, useSubpath } from '../../router';
import { planNamesOf } from '../../names';
import { t } from '../../texts';
import type { AreaProps } from '../area-props';
import { SessionAnalysis } from './session-analysis';
import { SessionDetails } from './session-details';
import { SessionList } from './session-list';

export function SessionsArea({ snapshot }: AreaProps) {
  const plans = planNamesOf(snapshot);
  const [first, second] = useSubpath();
  // A session opened from the analysis is shown under it ("/sessions/analysis/<id>"), and the analysis
  // stays the tab shown; one opened from the list is shown under the list.
  const fromAnalysis = first === 'analysis';
  const sessionId = fromAnalysis ? second : first;
  const page = sessionId === undefined ? (fromAnalysis ? 'analysis' : 'list') : 'details';
  const go = (path: string) => (event: Event) => {
    event.preventDefault();
    navigate(path);
  };
  return (
    <div class="area" data-area="sessions" data-layout="column" data-page={page}>
      <h1>{t('sessions_heading')}</h1>
      <nav class="area-tabs">
        <a href="/sessions" id="sessions-tab-list" aria-current={fromAnalysis ? undefined : 'page'} onClick={go('/sessions')}>
          {t('sessions_list')}
        </a>{' '}
        <a href="/sessions/analysis" id="sessions-tab-analysis" aria-current={fromAnalysis ? 'page' : undefined} onClick={go('/sessions/analysis')}>
          {t('sessions_analysis')}
        </a>
      </nav>
      {page === 'list' ? <SessionList plans={plans} /> : null}
      {page === 'analysis' ? <SessionAnalysis plans={plans} /> : null}
      {page === 'details' && sessionId !== undefined ? (
        <SessionDetails sessionId={decodeURIComponent(sessionId)} plans={plans} back={fromAnalysis ? '/sessions/analysis' : '/sessions'} />
      ) : null}
    </div>
  );
}
