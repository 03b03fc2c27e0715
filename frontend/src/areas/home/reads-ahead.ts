// Home's reads, and the desktop snapshot the shell reads, made before the page draws anything: the first
// drawing then shows what came back, rather than drawing once empty and once more as each answer comes. This
// module needs only the reads themselves, so that the page can send them before the rest of its script runs.
import { keepReadsAhead, readAhead, releaseReadsAhead } from '../../client/call';
import { agentHomeSummary, agentModelAssociations, computeManagementSnapshot, homeValue, recentSessions } from '../../client/home';
import { readSnapshot } from '../../client/snapshot';
import { recentShown } from './reads-sent-early';

export { recentShown };

// The time the recent sessions are read up to: while the reads made ahead of the first drawing are held, the
// time of theirs, so that the first drawing's read is the same read.
let sessionsAheadAt: number | null = null;

export function sessionsReadUpTo(): number {
  return sessionsAheadAt ?? Date.now();
}

// Settles once every read has answered. Tentative reads are sent before the start-up state is known, and
// count only once they are kept. The sessions are read up to `now`: the time of the page's early script's
// reads when it sent them, so that these are the same reads.
export function readHomeAhead(tentative = false, now = Date.now()): Promise<unknown> {
  sessionsAheadAt = now;
  const reads: (() => Promise<unknown>)[] = [
    agentHomeSummary,
    agentModelAssociations,
    computeManagementSnapshot,
    () => recentSessions(now, recentShown),
    homeValue,
    () => readSnapshot(),
  ];
  return Promise.all(reads.map((read) => readAhead(read, tentative)));
}

// After the first drawing, or instead of it when the reads are not used: what it did not take is read afresh
// when asked for.
export function releaseHomeAhead(): void {
  sessionsAheadAt = null;
  releaseReadsAhead();
}

// The start-up settled and the page drew what follows: the reads made ahead are used when it shows the
// areas (their first drawing has taken what it needs), and what is left is let go.
export function settleHomeAhead(areasShown: boolean): void {
  if (areasShown) keepReadsAhead();
  releaseHomeAhead();
}
