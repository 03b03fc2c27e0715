// How the daemon's session replies become what the Sessions area shows. The daemon owns their shape: the
// page takes the members it knows and leaves the rest to the record view.
import type { Json } from '../../client/json';
import { LosslessNumber, numberText } from '../../client/json';
import type { ObservationDeleteOutcome } from '../../client/sessions';
import { sessionName } from '../../names';

export { listWindow, listWindowDays, sessionsPage } from './first-page';
export const timelineLimit = 50;
export const timelinePollInterval = 2000;

type JsonRecord = Record<string, Json>;

function record(value: unknown): JsonRecord | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber)
    ? (value as JsonRecord)
    : null;
}

function text(value: Json | undefined): string | null {
  if (typeof value === 'string') return value;
  if (typeof value === 'number' || value instanceof LosslessNumber) return numberText(value);
  return null;
}

// The rows of a list reply: its "items" (or "sessions", "requests", "entries"), or the reply itself when it
// is a list. A plain loop: a list of thousands of rows is read on the way to its first drawing.
const listKeys = ['items', 'sessions', 'requests', 'entries', 'results'] as const;

function replyList(data: Json | undefined): readonly Json[] {
  if (Array.isArray(data)) return data;
  const body = record(data);
  if (body === null) return [];
  for (const key of listKeys) {
    const list = body[key];
    if (Array.isArray(list)) return list;
  }
  return [];
}

export function replyItems(data: Json | undefined): JsonRecord[] {
  const items: JsonRecord[] = [];
  for (const item of replyList(data)) {
    const each = record(item);
    if (each !== null) items.push(each);
  }
  return items;
}

export function nextCursor(data: Json | undefined): string | null {
  const body = record(data);
  const cursor = body?.['next_cursor'] ?? body?.['cursor'];
  return typeof cursor === 'string' && cursor !== '' ? cursor : null;
}

export interface SessionRow {
  id: string;
  title: string | null;
  agent: string | null;
  plan: string | null;
  model: string | null;
  outcome: string | null;
  when: number | null;
}

function first(item: JsonRecord, keys: readonly string[]): string | null {
  for (const key of keys) {
    const found = text(item[key]);
    if (found !== null && found !== '') return found;
  }
  return null;
}

// The members each part of a row is read from, the first present one.
const idKeys = ['session_id', 'id'] as const;
const titleKeys = ['title', 'display_name', 'summary', 'first_prompt', 'preview'] as const;
const agentKeys = ['agent_id', 'agent_kind', 'agent'] as const;
const planKeys = ['plan_id'] as const;
const modelKeys = ['native_model', 'model', 'model_alias'] as const;
const outcomeKeys = ['outcome', 'state'] as const;
const timeKeys = ['started_at_ms', 'created_at_ms', 'last_activity_ms', 'updated_at_ms', 'ended_at_ms'] as const;

// The time a record of a session is known by: its start, as Home lists it too, or the nearest other time
// it names.
function timeOf(item: JsonRecord): number | null {
  // A plain number is its own text: read as it is rather than written out and read back.
  for (const key of timeKeys) {
    const value = item[key];
    if (typeof value === 'number') return Number.isFinite(value) && value > 0 ? value : null;
    const read = text(value);
    if (read !== null && read !== '') break;
  }
  const when = Number(first(item, timeKeys));
  return Number.isFinite(when) && when > 0 ? when : null;
}

// A row of a reply reads its parts from the daemon's item when one is first asked for: a list of thousands
// of sessions draws a few dozen rows, and needs of the others no more than their identifiers and models.
type RowParts = Omit<SessionRow, 'id' | 'model'>;

// Its members are set in the constructor alone, none declared with a value: a long list makes thousands of
// rows at once, and a member given a value where it is declared is defined by a step of its own for each.
class ReplyRow implements SessionRow {
  declare readonly id: string;
  declare readonly model: string | null;
  private declare readonly item: JsonRecord;
  private declare parts: RowParts | null;

  constructor(id: string, model: string | null, item: JsonRecord) {
    this.id = id;
    this.model = model;
    this.item = item;
    this.parts = null;
  }

  private read(): RowParts {
    const item = this.item;
    this.parts ??= {
      title: first(item, titleKeys),
      agent: first(item, agentKeys),
      plan: first(item, planKeys),
      outcome: first(item, outcomeKeys),
      when: timeOf(item),
    };
    return this.parts;
  }

  get title(): string | null {
    return this.read().title;
  }

  get agent(): string | null {
    return this.read().agent;
  }

  get plan(): string | null {
    return this.read().plan;
  }

  get outcome(): string | null {
    return this.read().outcome;
  }

  get when(): number | null {
    return this.read().when;
  }
}

// A reply's rows, each session once, and none of those in `shown` (the identifiers of the rows already
// shown, to which the new rows' are added). One plain loop over the reply's list, reading the identifier
// and model by their usual members first, since a list of thousands of rows is read on the way to its first
// drawing.
export function sessionRows(data: Json | undefined, shown: Set<string> = new Set()): SessionRow[] {
  return rowsOf(data, shown);
}

// A reply's rows as `sessionRows` reads them, but with no look for a session listed twice: a long first
// page is drawn without waiting for that look, which `onceEach` makes afterwards.
export function replyRows(data: Json | undefined): SessionRow[] {
  return rowsOf(data, null);
}

// The one loop of both, so that the next page is read by code the first page has already run.
function rowsOf(data: Json | undefined, shown: Set<string> | null): SessionRow[] {
  const list = replyList(data);
  const rows: SessionRow[] = [];
  for (let index = 0; index < list.length; index += 1) {
    const item = record(list[index]);
    if (item === null) continue;
    // The usual members by their names: the engine then finds each at the place it found the last row's.
    const own = item['session_id'];
    const id = typeof own === 'string' && own !== '' ? own : first(item, idKeys);
    if (id === null) continue;
    if (shown !== null) {
      const known = shown.size;
      shown.add(id);
      if (shown.size === known) continue;
    }
    const model = item['native_model'];
    rows.push(new ReplyRow(id, typeof model === 'string' && model !== '' ? model : first(item, modelKeys), item));
  }
  return rows;
}

// The identifiers of `rows`, and the rows with each session once, at its first place: `rows` itself when
// none is listed twice.
export function onceEach(rows: readonly SessionRow[]): { ids: Set<string>; rows: readonly SessionRow[] } {
  const ids = new Set<string>();
  for (const row of rows) ids.add(row.id);
  if (ids.size === rows.length) return { ids, rows };
  const seen = new Set<string>();
  const once = rows.filter((row) => {
    const known = seen.size;
    seen.add(row.id);
    return seen.size !== known;
  });
  return { ids, rows: once };
}

export function requestIds(data: Json | undefined): string[] {
  return [...new Set(replyItems(data).flatMap((item) => {
    const id = first(item, ['request_id', 'logical_request_id']);
    return id === null ? [] : [id];
  }))];
}

// The time of a session as a reply about it tells it: the reply's own, else the latest of its items'.
export function sessionTime(data: Json | undefined): number | null {
  const own = record(data);
  const mine = own === null ? null : timeOf(own);
  if (mine !== null) return mine;
  const times = replyItems(data).flatMap((item) => timeOf(item) ?? []);
  return times.length > 0 ? Math.max(...times) : null;
}

// What the list knew of the session opened from it, carried to the session's page so that its heading
// names the session before the page's own reads tell more.
let carried: Pick<SessionRow, 'id' | 'title' | 'when'> | null = null;

export function carrySession(row: Pick<SessionRow, 'id' | 'title' | 'when'>): void {
  carried = row;
}

export function carriedSession(id: string): Pick<SessionRow, 'id' | 'title' | 'when'> | null {
  return carried !== null && carried.id === id ? carried : null;
}

// The heading of a session's page: the title the session's reads name, else the one the list showed, else
// "Session" and the time the list or the reads tell.
export function sessionHeading(
  read: { title: string | null; when: number | null },
  from: Pick<SessionRow, 'title' | 'when'> | null,
): string {
  return sessionName(read.title ?? from?.title ?? null, from?.when ?? read.when);
}

// The watermark the next timeline read starts after; null when the reply carries none (the same one is
// sent again then).
export function timelineWatermark(data: Json | undefined): string | null {
  const body = record(data);
  const mark = body?.['watermark'] ?? body?.['next_watermark'] ?? body?.['after_watermark'];
  return typeof mark === 'string' && mark !== '' ? mark : null;
}

// Whether the daemon says the watermark sent is stale: the timeline is read from the start again.
export function watermarkStale(data: Json | undefined, failureCode: string | null): boolean {
  if (failureCode !== null) return failureCode.toUpperCase().includes('STALE');
  const body = record(data);
  return body?.['watermark_stale'] === true || body?.['stale'] === true;
}

export type DeletionResult = 'cancelled' | 'deleted' | 'hidden_until_cleanup';

// What a deletion's answer tells the user.
export function deletionResult(outcome: ObservationDeleteOutcome | null | undefined): DeletionResult {
  if (!outcome || outcome.cancelled === true) return 'cancelled';
  const pending =
    outcome.managed_native_cleanup_pending === true ||
    outcome.managed_object_cleanup_pending === true ||
    outcome.object_cleanup_pending === true;
  return pending ? 'hidden_until_cleanup' : 'deleted';
}

// The transcript root a catalogue reply names (at its top or in its first entry that has one): the ancestry
// of a request is read from it.
export function transcriptRoot(data: Json | undefined): string | null {
  const body = record(data);
  const own = body?.['transcript_root'];
  if (typeof own === 'string' && own !== '') return own;
  for (const item of replyItems(data)) {
    const root = item['transcript_root'];
    if (typeof root === 'string' && root !== '') return root;
  }
  return null;
}

// What the list tells once, the next time it is shown: how a session's deletion ended, after the deleted
// session's own page was left.
let listNotice: DeletionResult | null = null;

export function noticeForList(result: DeletionResult): void {
  listNotice = result;
}

export function takeListNotice(): DeletionResult | null {
  const notice = listNotice;
  listNotice = null;
  return notice;
}
