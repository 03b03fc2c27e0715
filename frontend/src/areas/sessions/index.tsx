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
  const [first] = useSubpath();
  const page = first === undefined ? 'list' : first === 'analysis' ? 'analysis' : 'details';
  const go = (path: string) => (event: Event) => {
    event.preventDefault();
    navigate(path);
  };
  return (
    <div class="area" data-area="sessions" data-layout="column" data-page={page}>
      <h1>{t('sessions_heading')}</h1>
      <nav class="area-tabs">
        <a href="/sessions" id="sessions-tab-list" aria-current={page === 'analysis' ? undefined : 'page'} onClick={go('/sessions')}>
          {t('sessions_list')}
        </a>{' '}
        <a href="/sessions/analysis" id="sessions-tab-analysis" aria-current={page === 'analysis' ? 'page' : undefined} onClick={go('/sessions/analysis')}>
          {t('sessions_analysis')}
        </a>
      </nav>
      {page === 'list' ? <SessionList plans={plans} /> : null}
      {page === 'analysis' ? <SessionAnalysis plans={plans} /> : null}
      {page === 'details' && first !== undefined ? <SessionDetails sessionId={decodeURIComponent(first)} plans={plans} /> : null}
    </div>
  );
}
