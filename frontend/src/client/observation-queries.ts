// The observation reads Home asks for, as their arguments, and the recorded-request query they share with the
// Sessions area. Apart from the calls that send them, so that the page's early script, which sends Home's
// first reads before the page's own script is compiled, needs nothing else.
export const observationSchema = 'norvane.observation.query/v2';

// The list of recorded requests ("sessions" and "timeline"): every key always written.
export interface RequestListQuery {
  from_ms: number;
  to_ms: number;
  session_id: string | null;
  request_id: string | null;
  limit: number;
  cursor: string | null;
  agent_id: string | null;
  plan_id: string | null;
  native_model: string | null;
  outcome: string | null;
  only_model_switch: boolean;
}

export function requestListQuery(window: { from_ms: number; to_ms: number }, more: Partial<RequestListQuery> = {}): RequestListQuery {
  return {
    ...window,
    session_id: null,
    request_id: null,
    limit: 50,
    cursor: null,
    agent_id: null,
    plan_id: null,
    native_model: null,
    outcome: null,
    only_model_switch: false,
    ...more,
  };
}

// The most recent recorded sessions of the last `days` days, newest first as the daemon lists them.
export function sessionsQuery(now: number, days: number, limit: number) {
  return {
    schema: observationSchema,
    intent: { view: 'sessions', query: requestListQuery({ from_ms: now - days * 24 * 60 * 60 * 1000, to_ms: now }, { limit }) },
  };
}

// The week's usage and estimated cost.
export function homeValueQuery() {
  return {
    schema: observationSchema,
    intent: { view: 'home_value', query: { period: 'seven_days', session_id: null, currency: null } },
  };
}
