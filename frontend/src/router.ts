// The page's own paths, kept in the address through the History API; a reload on one of them serves the
// same page, which shows the area again. The document's own path ("/" or "/index.html") is the home area.
import { type RefObject } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { hasUnsavedWork, leaveThen } from './unsaved-work';

export { type Area, areaOf, areaPath, areas } from './area-of';

const routeEvent = 'norvane-route';

// The path the page shows, kept to put it back into the address when a move back or forward is held.
let shownPath = typeof window === 'undefined' ? '/' : window.location.pathname;

// What is to start the moment the page moves, before the path moved to is drawn: an area's first read, so that
// it is on its way while the area is drawn.
const moveStarts = new Set<(path: string) => void>();

export function onMove(start: (path: string) => void): () => void {
  moveStarts.add(start);
  return () => moveStarts.delete(start);
}

function show(path: string, add: boolean): void {
  if (add) window.history.pushState(null, '', path);
  const moved = path !== shownPath;
  shownPath = path;
  if (moved) for (const start of moveStarts) start(path);
  window.dispatchEvent(new Event(routeEvent));
}

// Opens the page at `path` in place of the address it was loaded at, before it is first drawn.
export function openAt(path: string): void {
  window.history.replaceState(null, '', path);
  shownPath = path;
}

// Moves to `path`; while an editor holds unsaved work the user is asked first.
export function navigate(path: string): void {
  if (window.location.pathname === path) return;
  leaveThen('move', () => show(path, true));
}

// A move back or forward in the history has already changed the address when the page hears of it. While
// an editor holds unsaved work, the editor's path goes back into the address and the user is asked; leaving
// then moves on to where the history went.
function followHistory(): void {
  const target = window.location.pathname;
  if (!hasUnsavedWork() || target === shownPath) {
    show(target, false);
    return;
  }
  window.history.pushState(null, '', shownPath);
  leaveThen('move', () => show(target, true));
}

if (typeof window !== 'undefined') window.addEventListener('popstate', followHistory);

// The rest of a path after its area, one entry per segment: "/models/sources/s1" gives ["sources", "s1"].
export function subpathOf(pathname: string): string[] {
  return pathname.split('/').filter((part) => part !== '').slice(1);
}

// The path shown now, following the page's own moves and the history's back and forward.
export function usePathname(): string {
  const [pathname, setPathname] = useState<string>(() => window.location.pathname);
  useEffect(() => {
    const follow = () => setPathname(window.location.pathname);
    window.addEventListener(routeEvent, follow);
    // A move made after the first drawing but before this listener was added would be missed.
    follow();
    return () => window.removeEventListener(routeEvent, follow);
  }, []);
  return pathname;
}

// Shows each page the user moves to from its top, as a new page is read from its beginning, rather than at
// the depth the last one was scrolled to. `scroller` is the element the pages scroll in.
export function useTopOnMove(scroller: RefObject<HTMLElement>, pathname: string): void {
  useEffect(() => {
    if (scroller.current) scroller.current.scrollTop = 0;
  }, [pathname]);
}

// The segments after the area shown now (an area's own pages).
export function useSubpath(): string[] {
  return subpathOf(usePathname());
}
