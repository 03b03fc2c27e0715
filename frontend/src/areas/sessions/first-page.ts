// The sessions list's first page, and its read set going the moment the page moves to the list: before the
// area's code has come and before it is drawn, so that the daemon reads the page meanwhile. The list drawn
// for that move takes the read rather than asking again. Apart from the area, so that the page's first script
// holds this without the rest of it.
import type { Result } from '../../client/failure';
import type { Json } from '../../client/json';
import { observationRead, readRequest } from '../../client/observation-read';
import { requestListQuery } from '../../client/observation-queries';
import { areaOf, subpathOf } from '../../router';

export const sessionsPage = 50;
export const listWindowDays = 30;

// The list's time window: the last 30 days up to now.
export function listWindow(now: number): { from_ms: number; to_ms: number } {
  return { from_ms: now - listWindowDays * 24 * 60 * 60 * 1000, to_ms: now };
}

let held: Promise<Result<Json>> | null = null;

// At a move to `path`: the list's first page is read when the move shows the list (`areasShown`: the areas,
// not the start-up screen, are drawn). `drawn` settles once the area's code is there; a read no list took by
// the task after that (the list was not drawn) is let go, as is one held at the next move.
export function readFirstPageAtMove(path: string, areasShown: boolean, drawn: () => Promise<unknown>): void {
  held = null;
  if (!areasShown || areaOf(path) !== 'sessions' || subpathOf(path).length > 0) return;
  const read = observationRead(readRequest('sessions', requestListQuery(listWindow(Date.now()), { limit: sessionsPage, cursor: null })));
  held = read;
  void drawn().then(() =>
    setTimeout(() => {
      if (held === read) held = null;
    }),
  );
}

// The read of the first page set going at the move that drew the list, once.
export function takeFirstPageRead(): Promise<Result<Json>> | null {
  const read = held;
  held = null;
  return read;
}
