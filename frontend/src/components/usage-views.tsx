// The views of recorded usage that Home and Sessions share: the figures of a value read (requests, tokens,
// estimated cost, saving against the reference), a small bar chart for a series, and a table of sessions.
import type { ComponentChild } from 'preact';

import { absent, formatDateTime, formatDay, formatMoneyRecord, formatNumber, formatTokens, readNumber, readTime } from '../format';
import { carrySession } from '../areas/sessions/sessions-rules';
import { type ModelNames, type PlanNames, agentName, planName, sessionName, useModelNames } from '../names';
import { navigate } from '../router';
import { t, tValue } from '../texts';
import { DetailsFold, recordOf, textOf } from './details-fold';


const members = recordOf;

const text = textOf;

const figureFormats = {
  requests: formatNumber,
  sessions: formatNumber,
  input_tokens: formatTokens,
  output_tokens: formatTokens,
  model_switches: formatNumber,
  estimated_cost: formatMoneyRecord,
  saved_against_reference: formatMoneyRecord,
} as const;
type FigureName = keyof typeof figureFormats;
const figureNames = Object.keys(figureFormats) as FigureName[];

export interface Figure {
  name: FigureName;
  label: string;
  value: string;
}

// The figures a value read holds, in a fixed order, each labelled and formatted; absent ones are left out.
export function usageFigures(value: unknown): Figure[] {
  const record = members(value);
  if (record === null) return [];
  return figureNames
    .filter((name) => record[name] !== undefined && record[name] !== null)
    .map((name) => ({ name, label: t(`views_figure_${name}`), value: figureFormats[name](record[name]) }));
}

export interface Bar {
  label: string;
  value: number;
  text: string;
}

// Requests per day of a list of sessions, oldest day first.
export function requestsByDay(items: readonly unknown[]): Bar[] {
  const days = new Map<string, { day: Date; requests: number }>();
  for (const item of items) {
    const record = members(item);
    const started = readTime(record?.['started_at_ms']);
    if (record === null || started === null) continue;
    const day = new Date(started.getFullYear(), started.getMonth(), started.getDate());
    const key = day.toISOString();
    const entry = days.get(key) ?? { day, requests: 0 };
    entry.requests += readNumber(record['request_count']) ?? 0;
    days.set(key, entry);
  }
  return [...days.values()]
    .sort((a, b) => a.day.getTime() - b.day.getTime())
    .map((entry) => ({ label: formatDay(entry.day.getTime()), value: entry.requests, text: formatNumber(entry.requests) }));
}

// A series as bars; the label and value of each bar also in its tooltip. Drawn only for two bars or more.
export function BarChart({ id, title, bars }: { id: string; title: string; bars: readonly Bar[] }) {
  if (bars.length < 2) return null;
  const highest = Math.max(...bars.map((bar) => bar.value), 1);
  const slot = 64;
  const height = 90;
  return (
    <figure id={id} class="bar-chart">
      <figcaption>{title}</figcaption>
      <svg viewBox={`0 0 ${bars.length * slot} ${height + 36}`} role="img" aria-label={title} preserveAspectRatio="xMinYMin meet">
        {bars.map((bar, index) => {
          const barHeight = Math.max((bar.value / highest) * height, bar.value > 0 ? 2 : 0);
          return (
            <g key={index}>
              <title>{t('views_chart_bar', { label: bar.label, value: bar.text })}</title>
              <rect class="bar" x={index * slot + 8} y={height - barHeight + 14} width={slot - 16} height={barHeight} rx={2} />
              <text class="bar-value" x={index * slot + slot / 2} y={height - barHeight + 10} text-anchor="middle">
                {bar.text}
              </text>
              <text class="bar-label" x={index * slot + slot / 2} y={height + 30} text-anchor="middle">
                {bar.label}
              </text>
            </g>
          );
        })}
      </svg>
    </figure>
  );
}

// The figures of a value read as labelled cards, with what the page does not know in the Details fold.
// `period`: whether to say which period the figures cover (not where the heading already says it).
export function UsageFigures({ value, period: showPeriod = true }: { value: unknown; period?: boolean }) {
  const figures = usageFigures(value);
  const record = members(value);
  const period = text(record?.['period']);
  return (
    <>
      {showPeriod && period !== null ? (
        <p class="muted" data-period={period}>
          {tValue('views_period', period)}
        </p>
      ) : null}
      <dl class="figures">
        {figures.map((figure) => (
          <div key={figure.name} class="figure">
            <dt>{figure.label}</dt>
            <dd data-fact={figure.name} data-supplied>
              {figure.value}
            </dd>
          </div>
        ))}
      </dl>
      <DetailsFold record={record} known={[...figureNames, 'period']} />
    </>
  );
}

// A model the agent asked for: by the model directory's name; while the directory gives no name, its id as
// the agent typed it.
export function ModelName({ names, id }: { names: ModelNames; id: string }) {
  const name = names.get(id);
  return name !== undefined ? (
    <span data-supplied data-id={id}>
      {name}
    </span>
  ) : (
    <code data-supplied>{id}</code>
  );
}

// A session's title as the daemon gave it, or its name in the page's words when it has none.
export function SessionTitle({ session }: { session: SessionSummary }) {
  return session.title !== null ? <span data-supplied>{session.title}</span> : <span>{sessionName(null, session.started)}</span>;
}

// Opens a session's page with what the list knew of it, so that its heading names it from the start. `under`
// is the page it is opened from ("/sessions", or "/sessions/analysis"), which its page keeps as its tab.
export function openSession(session: SessionSummary, under = '/sessions'): void {
  carrySession({ id: session.id, title: session.title, when: typeof session.started === 'number' ? session.started : null });
  navigate(`${under}/${encodeURIComponent(session.id)}`);
}

export interface SessionSummary {
  id: string;
  title: string | null;
  agentId: string | null;
  planId: string | null;
  model: string | null;
  started: unknown;
  requests: unknown;
  switches: unknown;
  cost: unknown;
}

// The sessions of a list read, as the daemon orders them; entries without an id are left out.
export function sessionSummaries(value: unknown): SessionSummary[] {
  const record = members(value);
  const items = Array.isArray(record?.['items']) ? (record?.['items'] as unknown[]) : Array.isArray(record?.['sessions']) ? (record?.['sessions'] as unknown[]) : [];
  return items.flatMap((item) => {
    const session = members(item);
    const id = text(session?.['session_id']) ?? text(session?.['id']);
    if (session === null || id === null) return [];
    return [
      {
        id,
        title: text(session['title']) ?? text(session['summary']),
        agentId: text(session['agent_id']),
        planId: text(session['plan_id']),
        model: text(session['native_model']),
        started: session['started_at_ms'],
        requests: session['request_count'],
        switches: session['model_switches'],
        cost: session['estimated_cost'],
      },
    ];
  });
}

// What is known of a session beside its title, in the order the table's columns and the session's page
// show them. Counts carry their label wherever they are shown: a bare number says nothing.
const sessionFactNames = ['agent', 'plan', 'model', 'started', 'requests', 'switches', 'cost'] as const;
type SessionFactName = (typeof sessionFactNames)[number];
const countFacts: ReadonlySet<SessionFactName> = new Set(['requests', 'switches', 'cost']);

interface SessionFact {
  name: SessionFactName;
  label: string;
  // A value the daemon supplied as it stands (a name it chose, an amount), with the id behind it.
  supplied: boolean;
  id: string | undefined;
  content: ComponentChild;
}

function sessionFacts(session: SessionSummary, plans: PlanNames, models: ModelNames): SessionFact[] {
  const fact = (name: SessionFactName, content: ComponentChild, supplied = false, id?: string | null): SessionFact => ({
    name,
    label: t(`views_column_${name}`),
    supplied,
    id: id ?? undefined,
    content,
  });
  return [
    fact('agent', session.agentId !== null ? agentName(session.agentId) : absent, true, session.agentId),
    fact('plan', session.planId !== null ? planName(plans, session.planId) : absent, true, session.planId),
    // The model the agent asked for, by the directory's name for it.
    fact('model', session.model !== null ? <ModelName names={models} id={session.model} /> : absent),
    fact('started', formatDateTime(session.started)),
    fact('requests', formatNumber(session.requests)),
    fact('switches', formatNumber(session.switches)),
    fact('cost', formatMoneyRecord(session.cost), true),
  ];
}

// Sessions as a table: title (opening the session), agent, plan and model by name, start, requests,
// model switches and estimated cost. Where the table has no room for its columns (a narrow window), each
// session is a block: its title, then its facts on a line, the counts with their labels.
export function SessionTable({
  sessions,
  plans,
  models = new Map(),
  under = '/sessions',
}: {
  sessions: readonly SessionSummary[];
  plans: PlanNames;
  models?: ModelNames;
  // The page the table stands on, under which a session opened from it is shown.
  under?: string;
}) {
  return (
    <div class="table-scroll">
      <table class="data-table session-table">
        <thead>
          <tr>
            <th scope="col">{t('views_column_session')}</th>
            {sessionFactNames.map((name) => (
              <th key={name} scope="col" class={countFacts.has(name) ? 'number' : undefined}>
                {t(`views_column_${name}`)}
              </th>
            ))}
          </tr>
        </thead>
        <tbody>
          {sessions.map((session) => (
            <tr key={session.id} data-session={session.id}>
              <td class="session-table-title">
                <a
                  href={`${under}/${encodeURIComponent(session.id)}`}
                  onClick={(event) => {
                    event.preventDefault();
                    openSession(session, under);
                  }}
                >
                  <SessionTitle session={session} />
                </a>
              </td>
              {sessionFacts(session, plans, models).map((fact) => (
                <td
                  key={fact.name}
                  class={countFacts.has(fact.name) ? 'number' : undefined}
                  data-fact={fact.name}
                  data-label={countFacts.has(fact.name) ? fact.label : undefined}
                  data-supplied={fact.supplied ? '' : undefined}
                  data-id={fact.id}
                >
                  {fact.content}
                </td>
              ))}
            </tr>
          ))}
        </tbody>
      </table>
    </div>
  );
}

// One session's facts as labelled terms, for the session's own page.
export function SessionFacts({ session, plans }: { session: SessionSummary; plans: PlanNames }) {
  const models = useModelNames([session.model]);
  return (
    <dl class="session-facts" id="session-facts">
      {sessionFacts(session, plans, models).map((fact) => (
        <div key={fact.name} data-fact={fact.name}>
          <dt>{fact.label}</dt>
          <dd data-supplied={fact.supplied ? '' : undefined} data-id={fact.id}>
            {fact.content}
          </dd>
        </div>
      ))}
    </dl>
  );
}
