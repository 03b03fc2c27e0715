// The recorded activity on the home page: the most recent sessions, and the week's usage with its
// estimated cost as labelled figures.
import type { ObservationData } from '../../client/home';
import { CardHeading, FailureView } from '../../components/common';
import { ModelName, SessionTitle, UsageFigures, openSession, sessionSummaries, usageFigures } from '../../components/usage-views';
import { formatDateTime } from '../../format';
import { type PlanNames, agentName, planName, useModelNames } from '../../names';
import { navigate } from '../../router';
import { t } from '../../texts';
import type { ReadView } from '../agents/use-read';
import { recentShown } from './reads-ahead';

export { recentShown } from './reads-ahead';

export function RecentSessions({ view, plans }: { view: ReadView<ObservationData>; plans: PlanNames }) {
  const sessions = view.status === 'ready' ? sessionSummaries(view.value).slice(0, recentShown) : [];
  const models = useModelNames(sessions.map((session) => session.model));
  return (
    <section id="recent-sessions" class="card" data-status={view.status}>
      <CardHeading text={t('home_sessions_heading')}>
        <button type="button" onClick={() => navigate('/sessions')}>
          {t('home_sessions_all')}
        </button>
      </CardHeading>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && sessions.length === 0 ? <p class="muted">{t('home_sessions_empty')}</p> : null}
      {sessions.length > 0 ? (
        <ul class="session-lines">
          {sessions.map((session) => {
            // Agent, plan and model by name; their ids in each name's tooltip.
            const names = [
              session.agentId !== null ? <span data-supplied data-id={session.agentId}>{agentName(session.agentId)}</span> : null,
              session.planId !== null ? <span data-supplied data-id={session.planId}>{planName(plans, session.planId)}</span> : null,
              session.model !== null ? <ModelName names={models} id={session.model} /> : null,
            ].filter((part) => part !== null);
            return (
              <li key={session.id} data-session={session.id}>
                <button type="button" class="link-button"
                  onClick={() => openSession(session)}>
                  <SessionTitle session={session} />
                </button>{' '}
                <small class="muted">
                  {names.map((part, index) => (
                    <span key={index}>
                      {index > 0 ? ' · ' : ''}
                      {part}
                    </span>
                  ))}
                  {names.length > 0 ? ' · ' : ''}
                  {formatDateTime(session.started)}
                </small>
              </li>
            );
          })}
        </ul>
      ) : null}
    </section>
  );
}

export function WeekUsage({ view }: { view: ReadView<ObservationData> }) {
  const empty = view.status === 'ready' && usageFigures(view.value).length === 0;
  return (
    <section id="home-usage" class="card" data-status={view.status}>
      <CardHeading text={t('home_usage_heading')} />
      <p class="muted">{t('home_usage_note')}</p>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {empty ? <p class="muted">{t('home_usage_empty')}</p> : null}
      {view.status === 'ready' && !empty ? <UsageFigures value={view.value} period={false} /> : null}
    </section>
  );
}
