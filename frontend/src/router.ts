// The page's own paths, kept in the address through the History API; a reload on one of them serves the
// same page, which shows the area again. The document's own path ("/" or "/index.html") is the home area.
import { useEffect, useState } from 'preact/hooks';

import { leaveThen } from './unsaved-work';

export type Area = 'home' | 'trial' | 'models' | 'routing' | 'agents' | 'sessions' | 'settings';

export const areas: readonly Area[] = ['home', 'trial', 'models', 'routing', 'agents', 'sessions', 'settings'];

export const areaPath: Record<Area, string> = {
  home: '/home',
  trial: '/trial',
  models: '/models',
  routing: '/routing',
  agents: '/agents',
  sessions: '/sessions',
  settings: '/settings',
};

// The area a path shows: its first segment when it names one, home otherwise.
export function areaOf(pathname: string): Area {
  const first = pathname.split('/').filter((part) => part !== '')[0] ?? '';
  return (areas as readonly string[]).includes(first) ? (first as Area) : 'home';
}

const routeEvent = 'norvane-route';

// Moves to `path`; while an editor holds unsaved work the user is asked first.
export function navigate(path: string): void {
  if (window.location.pathname === path) return;
  leaveThen('move', () => {
    window.history.pushState(null, '', path);
    window.dispatchEvent(new Event(routeEvent));
  });
}

// The rest of a path after its area, one entry per segment: "/models/sources/s1" gives ["sources", "s1"].
export function subpathOf(pathname: string): string[] {
  return pathname.split('/').filter((part) => part !== '').slice(1);
}

// The path shown now, following the page's own moves and the history's back and forward.
export function usePathname(): string {
  const [pathname, setPathname] = useState<string>(() => window.location.pathname);
  useEffect(() => {
    const follow = () => setPathname(window.location.pathname);
    window.addEventListener('popstate', follow);
    window.addEventListener(routeEvent, follow);
    // A move made after the first drawing but before these listeners were added would be missed.
    follow();
    return () => {
      window.removeEventListener('popstate', follow);
      window.removeEventListener(routeEvent, follow);
    };
  }, []);
  return pathname;
}

// The area shown now.
export function useArea(): Area {
  return areaOf(usePathname());
}

// The segments after the area shown now (an area's own pages).
export function useSubpath(): string[] {
  return subpathOf(usePathname());
}
