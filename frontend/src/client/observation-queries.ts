// The observation reads Home asks for, as their arguments. Apart from the calls that send them, so that the
// page's early script, which sends Home's first reads before the page's own script is compiled, needs nothing
// else.
const observationSchema = 'norvane.observation.query/v2';

// The most recent recorded sessions of the last `days` days, newest first as the daemon lists them.
export function sessionsQuery(now: number, days: number, limit: number) {
  return {
    schema: observationSchema,
    intent: {
      view: 'sessions',
      query: {
        from_ms: now - days * 24 * 60 * 60 * 1000,
        to_ms: now,
        session_id: null,
        request_id: null,
        limit,
        cursor: null,
        agent_id: null,
        plan_id: null,
        native_model: null,
        outcome: null,
        only_model_switch: false,
      },
    },
  };
}

// The week's usage and estimated cost.
export function homeValueQuery() {
  return {
    schema: observationSchema,
    intent: { view: 'home_value', query: { period: 'seven_days', session_id: null, currency: null } },
  };
}
