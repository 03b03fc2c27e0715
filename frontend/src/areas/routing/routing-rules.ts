// The smart-routing area's rules: the catalogue's entries, what a change's outcome tells the user, which
// field a refusal belongs to, the editor's starting state and its candidate lists per mode.
import { failureCode } from '../../client/failure';
import type { Json } from '../../client/json';
import { LosslessNumber } from '../../client/json';
import type { MutationOutcome } from '../../client/operations';
import type { CandidateSelection, JudgmentSettings, PlanCandidate, PlanEditorMode, PlanEditorState } from '../../client/routing';

export const optionsDelay = 200;
export const planEditorSchema = 'norvane.plan-editor/v2';

type JsonRecord = Record<string, Json>;

function record(value: unknown): JsonRecord | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber)
    ? (value as JsonRecord)
    : null;
}

function text(value: unknown): string | null {
  return typeof value === 'string' ? value : null;
}

export interface CatalogEntry {
  kind: 'plan' | 'draft';
  // The plan's id, or the draft's.
  id: string;
  name: string;
  alias: string | null;
  // A plan's head revision, or a draft's own revision, exactly as sent.
  revision: Json | null;
  status: string | null;
  // The plan a draft edits, and the draft a plan has waiting with that draft's revision, exactly as sent.
  planId: string | null;
  draftId: string | null;
  draftRevision: Json | null;
  editor: PlanEditorState | null;
}

// The plans and drafts of the desktop snapshot's catalogue: each plan with the draft that edits it, and the
// drafts of plans not published yet.
export function catalogEntries(catalog: unknown): CatalogEntry[] {
  const body = record(catalog);
  const plans = Array.isArray(body?.['plans']) ? (body?.['plans'] as Json[]) : [];
  const drafts = Array.isArray(body?.['drafts']) ? (body?.['drafts'] as Json[]) : [];
  const draftEntries: CatalogEntry[] = drafts.flatMap((item) => {
    const draft = record(item);
    const id = text(draft?.['draft_id']);
    if (draft === null || id === null) return [];
    const editor = record(draft['editor']) as unknown as PlanEditorState | null;
    return [{
      kind: 'draft' as const,
      id,
      name: text(editor?.display_name) ?? id,
      alias: text(editor?.custom_alias) ?? null,
      revision: draft['revision'] ?? null,
      status: null,
      planId: text(draft['plan_id']),
      draftId: id,
      draftRevision: draft['revision'] ?? null,
      editor,
    }];
  });
  const planEntries: CatalogEntry[] = plans.flatMap((item) => {
    const plan = record(item);
    const id = text(plan?.['agent_plan_id']);
    if (plan === null || id === null) return [];
    const head = record(plan['head']);
    const desired = record(plan['desired']);
    const draft = draftEntries.find((entry) => entry.planId === id) ?? null;
    return [{
      kind: 'plan' as const,
      id,
      name: text(desired?.['display_name']) ?? id,
      alias: text(plan['model_alias']) ?? text(head?.['model_alias']),
      revision: head?.['head_revision'] ?? plan['agent_plan_revision'] ?? null,
      status: text(head?.['status']),
      planId: id,
      draftId: draft?.id ?? null,
      draftRevision: draft?.revision ?? null,
      editor: draft?.editor ?? null,
    }];
  });
  const published = new Set(planEntries.map((entry) => entry.id));
  return [...planEntries, ...draftEntries.filter((entry) => entry.planId === null || !published.has(entry.planId))];
}

export type LifecycleAction = 'enable' | 'disable';

// The lifecycle change a plan can take in its state: an enabled plan can be disabled and a disabled one
// enabled; when the state is not known both are offered, and the daemon refuses the one that does not apply.
export function lifecycleActions(status: string | null): LifecycleAction[] {
  switch (status) {
    case 'enabled':
      return ['disable'];
    case 'disabled':
      return ['enable'];
    case 'deleted':
      return [];
    default:
      return ['enable', 'disable'];
  }
}

export type OutcomeResult = 'tracking' | 'not_applied' | 'refresh' | 'nothing';

// What a change's outcome means for the page: "submitted" is followed by the tracker.
export function outcomeResult(outcome: MutationOutcome | null | undefined): OutcomeResult {
  switch (outcome?.state) {
    case 'submitted':
      return 'tracking';
    case 'original_operation_restored':
      return 'not_applied';
    case 'response_unknown':
      return 'refresh';
    default:
      return 'nothing';
  }
}

export type FormField = 'name' | 'restore' | 'editor' | 'form';

const fieldCodes: Record<string, FormField> = {
  NAME_UNCHANGED: 'name',
  RENAME_WOULD_CHANGE_ROUTE: 'name',
  NAME_INVALID: 'name',
  PREVIOUS_NAME_UNAVAILABLE: 'restore',
  DRAFT_INVALID: 'editor',
  EDITOR_INVALID: 'editor',
  PLAN_INVALID: 'editor',
  PLAN_UNCHANGED: 'editor',
  DRAFT_ID_INVALID: 'editor',
  OPERATION_IN_PROGRESS: 'form',
  LATEST_EDIT_NOT_APPLIED: 'form',
  PLAN_HEAD_STALE: 'form',
  DRAFT_REVISION_STALE: 'form',
};

// The field a refusal is shown at; null for failures the page shows in general.
export function failureField(failure: unknown): FormField | null {
  const code = failureCode(failure) ?? (record(record(record(failure)?.['envelope'])?.['error'])?.['code'] as string | undefined) ?? null;
  return code === null ? null : fieldCodes[code] ?? null;
}

export function newDraftId(random: () => number = Math.random): string {
  let id = 'draft-';
  for (let index = 0; index < 16; index += 1) id += Math.floor(random() * 16).toString(16);
  return id;
}

// A judgment whose texts are still to be written, with the usual threshold and floor.
export function emptyJudgment(): JudgmentSettings {
  return {
    degree: { simple_threshold_millis: 800, instructions: '', simple: '', complex: '' },
    competence: { floor_millis: 500, instructions: '', criteria: ['', '', ''] },
  };
}

// A new plan's form: every mode's settings empty, the default judgment and limits.
export function defaultEditorState(displayName = ''): PlanEditorState {
  return {
    schema: planEditorSchema,
    display_name: displayName,
    purpose: '',
    mode: 'fixed_model',
    candidates: [],
    smart: {
      economy: [],
      primary: [],
      judgment: emptyJudgment(),
      reselect_on_user_message: false,
      classifier: { kind: 'local_rules' },
      complex_keywords: [],
    },
    free: { candidates: [], primary: [], primary_fallback: false },
    delegation_enabled: false,
    requirements: { tool: false, vision: false, streaming: false, minimum_context_tokens: 0, minimum_output_tokens: 0 },
    limits: { maximum_attempts: 3, request_timeout_ms: 60000, attempt_timeout_ms: 30000 },
  };
}

export type CandidateList = 'candidates' | 'economy' | 'primary' | 'free' | 'free_primary';

// The candidate lists a mode edits.
export function modeLists(state: PlanEditorState): CandidateList[] {
  switch (state.mode) {
    case 'fixed_model':
      return ['candidates'];
    case 'smart_saving':
      return ['economy', 'primary'];
    case 'free_first':
      return state.free.primary_fallback ? ['free', 'free_primary'] : ['free'];
    case 'custom_branches':
      return [];
  }
}

// The lists of the mode that are still empty: a published plan needs at least one model in each (a draft
// may keep them empty).
export function emptyLists(state: PlanEditorState): CandidateList[] {
  return modeLists(state).filter((list) => listOf(state, list).length === 0);
}

export function listOf(state: PlanEditorState, list: CandidateList): CandidateSelection[] {
  switch (list) {
    case 'candidates':
      return state.candidates;
    case 'economy':
      return state.smart.economy;
    case 'primary':
      return state.smart.primary;
    case 'free':
      return state.free.candidates;
    case 'free_primary':
      return state.free.primary;
  }
}

export function withList(state: PlanEditorState, list: CandidateList, entries: CandidateSelection[]): PlanEditorState {
  switch (list) {
    case 'candidates':
      return { ...state, candidates: entries };
    case 'economy':
      return { ...state, smart: { ...state.smart, economy: entries } };
    case 'primary':
      return { ...state, smart: { ...state.smart, primary: entries } };
    case 'free':
      return { ...state, free: { ...state.free, candidates: entries } };
    case 'free_primary':
      return { ...state, free: { ...state.free, primary: entries } };
  }
}

// A candidate list with one more entry: only a routable candidate, and only once; otherwise the list itself.
export function withCandidate(entries: CandidateSelection[], candidate: PlanCandidate): CandidateSelection[] {
  if (candidate.routable !== true) return entries;
  if (entries.some((entry) => entry.binding_id === candidate.binding_id)) return entries;
  return [...entries, { binding_id: candidate.binding_id }];
}

// Adds a candidate to a list of the state's mode.
export function addCandidate(state: PlanEditorState, list: CandidateList, candidate: PlanCandidate): PlanEditorState {
  const entries = listOf(state, list);
  const next = withCandidate(entries, candidate);
  return next === entries ? state : withList(state, list, next);
}

export const editorModes: readonly PlanEditorMode[] = ['fixed_model', 'smart_saving', 'free_first', 'custom_branches'];

// Answers are numbered as they are asked for; only the latest request's answer is shown.
export class LatestOnly {
  private asked = 0;
  next(): number {
    this.asked += 1;
    return this.asked;
  }
  isLatest(ticket: number): boolean {
    return ticket === this.asked;
  }
}

// The budget conflict a refused plan change reports, from a backend failure or an operation view.
export function budgetConflict(value: unknown): JsonRecord | null {
  const body = record(value);
  const direct = record(body?.['model_budget_conflict']);
  if (direct !== null) return direct;
  const envelope = record(body?.['envelope']);
  const error = record(envelope?.['error']);
  return record(error?.['model_budget_conflict']) ?? record(record(error?.['details'])?.['model_budget_conflict']);
}

// The plans an agent's current selection routes through, in the order they appear: its allowed plans, its
// default plan and the plans its presets point at.
export function selectionPlans(selection: unknown): string[] {
  const found: string[] = [];
  const add = (value: unknown) => {
    if (typeof value === 'string' && value !== '' && !found.includes(value)) found.push(value);
  };
  const body = record(selection);
  if (body === null) return found;
  add(body['plan_id']);
  const allowed = body['allowed_plan_ids'];
  if (Array.isArray(allowed)) allowed.forEach(add);
  add(record(body['default_selection'])?.['plan_id']);
  const presets = record(body['preset_mappings']);
  if (presets !== null) for (const preset of Object.values(presets)) add(record(preset)?.['plan_id']);
  return found;
}
