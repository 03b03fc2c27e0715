// Home's first reads as the page's early script sends them, before the page's own script is compiled. Each is
// the command and the arguments Home's own first read of it sends (`readHomeAhead`), so that Home's reads take
// the answers already asked for rather than asking again. Needs nothing but the arguments' shapes.
import { homeValueQuery, sessionsQuery } from '../../client/observation-queries';

// The home page asks for this many sessions and shows no more than that.
export const recentShown = 5;

export interface ReadSentEarly {
  command: string;
  args: Record<string, unknown>;
}

// The sessions are read up to `now`.
export function homeReadsSentEarly(now: number): ReadSentEarly[] {
  return [
    { command: 'agent_home_summary', args: {} },
    { command: 'agent_model_associations', args: {} },
    { command: 'compute_management_snapshot', args: {} },
    { command: 'observation_read', args: { request: sessionsQuery(now, 7, recentShown) } },
    { command: 'observation_read', args: { request: homeValueQuery() } },
    { command: 'desktop_snapshot', args: {} },
  ];
}
