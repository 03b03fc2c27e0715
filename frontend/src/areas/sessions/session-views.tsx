// A recorded session or request as the page reads it: the conversation turn by turn with role labels, and
// its facts (agent, plan, model, times, requests, cost) by name and in the user's locale. Members the page
// has no view for go under the Details fold.
import type { ComponentChildren } from 'preact';

import { DetailsFold, readableLabel, recordOf, textOf } from '../../components/details-fold';
import { formatDateTime, formatMoneyRecord, formatNumber } from '../../format';
import { type ModelNames, type PlanNames, agentName, planName, useModelNames } from '../../names';
import { ModelName } from '../../components/usage-views';
import { t, tValue } from '../../texts';

type Members = Record<string, unknown>;

export const members = recordOf;

const text = textOf;

// An outcome in words; one the page has no text for, readable and marked as the daemon's own.
export function outcomeText(outcome: string) {
  const words = tValue('sessions_outcome', outcome);
  return words !== outcome ? words : <span data-supplied>{readableLabel(outcome)}</span>;
}

const roles = ['user', 'assistant', 'system', 'tool'] as const;

export function roleLabel(role: unknown): string {
  return roles.includes(role as (typeof roles)[number]) ? t(`sessions_role_${role as (typeof roles)[number]}`) : t('sessions_role_other');
}

export interface Turn {
  role: unknown;
  text: string;
  at: unknown;
}

// The turns of a record: "turns" (or "messages"), each with a role and its text.
export function turnsOf(value: unknown): Turn[] | null {
  const record = members(value);
  const list = record?.['turns'] ?? record?.['messages'];
  if (!Array.isArray(list)) return null;
  return list.flatMap((item) => {
    const turn = members(item);
    if (turn === null) return [];
    const body = text(turn['text']) ?? text(turn['content']) ?? '';
    return [{ role: turn['role'], text: body, at: turn['at_ms'] ?? turn['created_at_ms'] ?? null }];
  });
}

export function Conversation({ turns }: { turns: readonly Turn[] }) {
  if (turns.length === 0) return <p class="muted">{t('sessions_no_turns')}</p>;
  return (
    <ol class="conversation">
      {turns.map((turn, index) => (
        <li key={index} class="turn" data-role={typeof turn.role === 'string' ? turn.role : 'other'}>
          <div class="turn-role">
            {roleLabel(turn.role)}
            {turn.at !== null ? <small class="muted"> · {formatDateTime(turn.at)}</small> : null}
          </div>
          <p class="turn-text" data-supplied>
            {turn.text}
          </p>
        </li>
      ))}
    </ol>
  );
}

// The members a session's facts show, and the text of each.
const factRows: readonly [name: string, label: string, show: (value: unknown, plans: PlanNames, models: ModelNames) => ComponentChildren][] = [
  ['agent_id', 'sessions_fact_agent', (value) => (text(value) !== null ? agentName(value as string) : null)],
  ['plan_id', 'sessions_fact_plan', (value, plans) => (text(value) !== null ? planName(plans, value as string) : null)],
  ['native_model', 'sessions_fact_model', (value, _plans, models) => (text(value) !== null ? <ModelName names={models} id={value as string} /> : null)],
  ['started_at_ms', 'sessions_fact_started', (value) => formatDateTime(value)],
  ['last_activity_ms', 'sessions_fact_last_activity', (value) => formatDateTime(value)],
  ['request_count', 'sessions_fact_requests', (value) => formatNumber(value)],
  ['estimated_cost', 'sessions_fact_cost', (value) => formatMoneyRecord(value)],
];

// Members read by the views above; the rest of a record goes under Details.
export const viewedMembers = ['session_id', 'request_id', 'title', 'turns', 'messages', ...factRows.map(([name]) => name)];

// The ids behind the names shown, kept on the fact for support.
const idFacts = new Set(['agent_id', 'plan_id']);

export function RecordFacts({ record, plans }: { record: Members; plans: PlanNames }) {
  const models = useModelNames([text(record['native_model'])]);
  const rows = factRows.filter(([name]) => record[name] !== undefined && record[name] !== null);
  if (rows.length === 0) return null;
  return (
    <dl class="facts">
      {rows.map(([name, label, show]) => (
        <Fact key={name} label={t(label as never)} name={name} id={idFacts.has(name) ? text(record[name]) ?? undefined : undefined}>
          {show(record[name], plans, models)}
        </Fact>
      ))}
    </dl>
  );
}

function Fact({ label, name, id, children }: { label: string; name: string; id?: string | undefined; children: ComponentChildren }) {
  return (
    <>
      <dt>{label}</dt>
      <dd data-fact={name} data-supplied data-id={id}>
        {children}
      </dd>
    </>
  );
}

// A record of a session or of one of its requests: its facts, its conversation when it has one, and the
// rest under Details with the ids.
// A page of a read with nothing on it (`{ items: [], next_cursor: null }`): every member empty or null.
export function holdsNothing(record: Record<string, unknown>): boolean {
  return Object.values(record).every(
    (value) => value === null || value === undefined || value === '' || (Array.isArray(value) && value.length === 0),
  );
}

export function SessionRecord({ value, plans, open = false }: { value: unknown; plans: PlanNames; open?: boolean }) {
  const record = members(value);
  if (record === null) {
    const empty = value === null || value === undefined || (Array.isArray(value) && value.length === 0);
    return empty ? <p class="muted">{t('sessions_tab_empty')}</p> : <DetailsFold record={{ items: value }} open={open} />;
  }
  if (holdsNothing(record)) return <p class="muted">{t('sessions_tab_empty')}</p>;
  const turns = turnsOf(record);
  // Each id under its own label: a request's record names its session too.
  const ids: [string, string | null][] = [
    [t('sessions_request_id'), text(record['request_id'])],
    [t('sessions_session_id'), text(record['session_id'])],
  ];
  return (
    <>
      <RecordFacts record={record} plans={plans} />
      {turns !== null ? <Conversation turns={turns} /> : null}
      <DetailsFold record={record} known={viewedMembers} lines={ids} open={open && turns === null} />
    </>
  );
}
