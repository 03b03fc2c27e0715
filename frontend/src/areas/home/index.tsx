// Home: the service's state, the set-up checklist, the agents with their settings and current models,
// the most recent sessions and the week's usage. Every read runs once when the page opens and again on
// Refresh; each section shows its own failure.
import '../../styles/agent-areas.css';

import { useEffect } from 'preact/hooks';

import { agentHomeSummary, agentModelAssociations, computeManagementSnapshot, homeValue, recentSessions } from '../../client/home';
import { belowTheFoot, standInDrawing, useAfterFirstFrame } from '../../components/after-first-frame';
import { useServiceSlow } from '../../components/use-service-outage';
import { type KeptNode, keepHome, pageBuild } from '../../kept-home';
import { planNamesOf } from '../../names';
import { t } from '../../texts';
import { useRead } from '../agents/use-read';
import type { AreaProps } from '../area-props';
import { ServiceSection } from '../service';
import { RecentSessions, WeekUsage } from './activity';
import { AgentSummaries } from './agent-summaries';
import { SetupChecklist, checklist } from './checklist';
import { recentShown, sessionsReadUpTo } from './reads-ahead';

export { readHomeAhead, releaseHomeAhead, settleHomeAhead } from './reads-ahead';

// The page's own script, which names the build that keeps a drawing.
const build = pageBuild(import.meta.url);
// How long after the frame that shows Home whole its drawing is kept: past the page's start, whose other
// work (the other areas' code fetched ahead) comes first.
const keepAfterMs = 1000;

// The service's card, which the first frame draws only where it stands in sight.
const servicePart = 'service';
const serviceOutOfSight = (element: Element): KeptNode | null =>
  element.id === 'service' && belowTheFoot(element, document.getElementById('content')) ? standInDrawing(servicePart) : null;

function useKeptDrawing(whole: boolean, shown: readonly unknown[]): void {
  useEffect(() => {
    if (!whole) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => keepHome(build, serviceOutOfSight), keepAfterMs);
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, [whole, ...shown]);
}

export function HomeArea({ snapshot }: AreaProps) {
  const summary = useRead(agentHomeSummary, []);
  const associations = useRead(agentModelAssociations, []);
  const sources = useRead(computeManagementSnapshot, []);
  const sessions = useRead(() => recentSessions(sessionsReadUpTo(), recentShown), []);
  const usage = useRead(homeValue, []);
  const plans = planNamesOf(snapshot);
  const slow = useServiceSlow();
  // The service's card stands below the agents, mostly out of sight when the window opens.
  const [serviceShown, serviceHeld] = useAfterFirstFrame(servicePart);
  // Once every section shows its data, the drawing is kept for the next start to show at once.
  const views = [summary.view, associations.view, sources.view, sessions.view, usage.view];
  useKeptDrawing(serviceShown && snapshot.view.status === 'ready' && views.every((view) => view.status === 'ready'), views);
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
      {serviceShown ? <ServiceSection snapshot={snapshot} /> : <div ref={serviceHeld} data-after-first-frame={servicePart} />}
    </div>
  );
}
