// Home: the service's state, the set-up checklist, the agents with their settings and current models,
// the most recent sessions and the week's usage. Every read runs once when the page opens and again on
// Refresh; each section shows its own failure.
import '../../styles/agent-areas.css';

import { agentHomeSummary, agentModelAssociations, computeManagementSnapshot, homeValue, recentSessions } from '../../client/home';
import { useAfterFirstFrame } from '../../components/after-first-frame';
import { useServiceSlow } from '../../components/use-service-outage';
import { planNamesOf } from '../../names';
import { t } from '../../texts';
import { useRead } from '../agents/use-read';
import type { AreaProps } from '../area-props';
import { ServiceSection } from '../service';
import { RecentSessions, WeekUsage } from './activity';
import { AgentSummaries } from './agent-summaries';
import { SetupChecklist, checklist } from './checklist';
import { recentShown, sessionsReadUpTo } from './reads-ahead';

export { readHomeAhead, releaseHomeAhead } from './reads-ahead';

export function HomeArea({ snapshot }: AreaProps) {
  const summary = useRead(agentHomeSummary, []);
  const associations = useRead(agentModelAssociations, []);
  const sources = useRead(computeManagementSnapshot, []);
  const sessions = useRead(() => recentSessions(sessionsReadUpTo(), recentShown), []);
  const usage = useRead(homeValue, []);
  const plans = planNamesOf(snapshot);
  const slow = useServiceSlow();
  // The service's card stands below the agents, mostly out of sight when the window opens.
  const [serviceShown, serviceHeld] = useAfterFirstFrame();
  const refresh = () => {
    snapshot.reload();
    for (const read of [summary, associations, sources, sessions, usage]) read.reload();
  };
  return (
    <div class="area" data-area="home" data-layout="dashboard">
      <div class="area-heading">
        <h1>{t('home_heading')}</h1>
        <button id="home-refresh" type="button" onClick={refresh}>
          {t('refresh')}
        </button>
      </div>
      <SetupChecklist steps={checklist(snapshot.view, sources.view, summary.view, slow)} />
      <RecentSessions view={sessions.view} plans={plans} />
      <WeekUsage view={usage.view} />
      <AgentSummaries summary={summary.view} associations={associations.view} plans={plans} />
      {serviceShown ? <ServiceSection snapshot={snapshot} /> : <div ref={serviceHeld} data-after-first-frame="service" />}
    </div>
  );
}
