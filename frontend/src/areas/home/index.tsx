// Home: the service's state, the set-up checklist, the agents with their settings and current models,
// the most recent sessions and the week's usage. Every read runs once when the page opens and again on
// Refresh; each section shows its own failure.
import '../../styles/agent-areas.css';

import { readAhead, releaseReadsAhead } from '../../client/call';
import { agentHomeSummary, agentModelAssociations, computeManagementSnapshot, homeValue, recentSessions } from '../../client/home';
import { useServiceSlow } from '../../components/use-service-outage';
import { planNamesOf } from '../../names';
import { t } from '../../texts';
import { useRead } from '../agents/use-read';
import type { AreaProps } from '../area-props';
import { ServiceSection, readSnapshot } from '../service';
import { RecentSessions, WeekUsage, recentShown } from './activity';
import { AgentSummaries } from './agent-summaries';
import { SetupChecklist, checklist } from './checklist';

// The time the recent sessions are read up to: while the reads made ahead of the first drawing are held, the
// time of theirs, so that the first drawing's read is the same read.
let sessionsAheadAt: number | null = null;

// Home's reads, and the desktop snapshot the shell reads, sent before the page draws anything: the first
// drawing then shows what came back, rather than drawing once empty and once more as each answer comes.
// Settles once every read has answered.
export function readHomeAhead(): Promise<unknown> {
  const now = Date.now();
  sessionsAheadAt = now;
  const reads: (() => Promise<unknown>)[] = [
    agentHomeSummary,
    agentModelAssociations,
    computeManagementSnapshot,
    () => recentSessions(now, recentShown),
    homeValue,
    () => readSnapshot(),
  ];
  return Promise.all(reads.map((read) => readAhead(read)));
}

// After the first drawing: what it did not take is read afresh when asked for.
export function releaseHomeAhead(): void {
  sessionsAheadAt = null;
  releaseReadsAhead();
}

export function HomeArea({ snapshot }: AreaProps) {
  const summary = useRead(agentHomeSummary, []);
  const associations = useRead(agentModelAssociations, []);
  const sources = useRead(computeManagementSnapshot, []);
  const sessions = useRead(() => recentSessions(sessionsAheadAt ?? Date.now(), recentShown), []);
  const usage = useRead(homeValue, []);
  const plans = planNamesOf(snapshot);
  const slow = useServiceSlow();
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
      <ServiceSection snapshot={snapshot} />
    </div>
  );
}
