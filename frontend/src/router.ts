// The page's own paths, kept in the address through the History API; a reload on one of them serves the
// same page, which shows the area again. The document's own path ("/" or "/index.html") is the home area.
import { useEffect, useState } from 'preact/hooks';

export type Area = 'home' | 'settings';

export const areas: readonly Area[] = ['home', 'settings'];

export const areaPath: Record<Area, string> = { home: '/home', settings: '/settings' };

// The area a path shows: its first segment when it names one, home otherwise.
export function areaOf(pathname: string): Area {
  const first = pathname.split('/').filter((part) => part !== '')[0] ?? '';
  return (areas as readonly string[]).includes(first) ? (first as Area) : 'home';
}

const routeEvent = 'norvane-route';

export function navigate(path: string): void {
  if (window.location.pathname === path) return;
  window.history.pushState(null, '', path);
  window.dispatchEvent(new Event(routeEvent));
}

// The area shown now, following the page's own moves and the history's back and forward.
export function useArea(): Area {
  const [area, setArea] = useState<Area>(() => areaOf(window.location.pathname));
  useEffect(() => {
    const follow = () => setArea(areaOf(window.location.pathname));
    window.addEventListener('popstate', follow);
    window.addEventListener(routeEvent, follow);
    return () => {
      window.removeEventListener('popstate', follow);
      window.removeEventListener(routeEvent, follow);
    };
  }, []);
  return area;
}
