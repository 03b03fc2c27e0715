// The page's areas and the paths that show them; apart from the router so that the page's first reads can
// tell the area it opens on before the rest of its script has run.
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
