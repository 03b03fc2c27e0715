// The changes of a saved source the page previews: its own record (name, state, removal) and its keys,
// every other member as the management snapshot has it.
import { numberText } from '../../client/json';
import type {
  CandidateView,
  ComputeManagementSnapshot,
  ComputeSource,
  KeyEdit,
  ManagedKey,
  ManagementChange,
} from '../../client/models';
import type { TrackedChange } from '../../components/operation-tracker';
import type { Removal } from './save-flow';

// A change of a saved source's own record (its name, its state, its removal).
export type SourceEdit =
  | { kind: 'rename'; name: string }
  | { kind: 'delete' }
  | { kind: 'enable' }
  | { kind: 'disable' }
  | { kind: 'remove_models'; modelRefs: string[] };

function unchanged(snapshot: ComputeManagementSnapshot, source: ComputeSource): ManagementChange {
  return {
    schema: 'norvane.compute-management-change/v2',
    subject: { kind: 'saved_source', source_id: source.source_id },
    expected_revisions: snapshot.revisions,
    selected_model_refs: (source.models ?? []).map((model) => model.model_ref),
    intent: source.state === 'disabled' ? 'save_disabled' : 'save_ready',
  };
}

const editTexts = {
  rename: 'tracker_source_rename',
  delete: 'tracker_source_delete',
  enable: 'tracker_source_enable',
  disable: 'tracker_source_disable',
  remove_models: 'tracker_source_models_remove',
} as const;

// What an edit of a saved source changes, as the change tracker names it.
export function sourceEditChange(source: ComputeSource, edit: SourceEdit): TrackedChange {
  return { text: editTexts[edit.kind], name: source.display_name };
}

// The question an edit that removes something asks before it goes in; none for the other edits.
export function sourceEditRemoval(edit: SourceEdit): Removal | undefined {
  if (edit.kind === 'delete') return { question: 'models_delete_question', confirm: 'models_delete_confirm' };
  if (edit.kind === 'remove_models') return { question: 'models_remove_models_question', confirm: 'models_action_remove_models' };
  return undefined;
}

export function sourceChange(snapshot: ComputeManagementSnapshot, source: ComputeSource, edit: SourceEdit): ManagementChange {
  const base = unchanged(snapshot, source);
  switch (edit.kind) {
    // A saved source's own edits name no models, except the removal, which names those it removes.
    case 'rename':
      return { ...base, selected_model_refs: [], edit: { action: 'rename', display_name: edit.name } };
    case 'delete':
      return { ...base, selected_model_refs: [], edit: { action: 'delete' } };
    case 'remove_models':
      return { ...base, selected_model_refs: edit.modelRefs, edit: { action: 'remove_models' } };
    case 'enable':
      return { ...base, intent: 'save_ready' };
    case 'disable':
      return { ...base, intent: 'save_disabled' };
  }
}

// The actions a source offers now, in the daemon's order; none when it offers none.
export function sourceActions(source: ComputeSource): string[] {
  return Array.isArray(source.actions) ? source.actions : [];
}

// A key change of a saved source, its other members as the snapshot has them.
export function savedSourceChange(snapshot: ComputeManagementSnapshot, source: ComputeSource, keyEdits: KeyEdit[]): ManagementChange {
  return { ...unchanged(snapshot, source), key_edits: keyEdits };
}


// ----- Adding models to a saved source -----

// A saved source gains models through a candidate of its own (the one a fresh check of the source gives):
// the change names that candidate and only the models to add, and carries no key edits.
export function appendModelsChange(
  snapshot: ComputeManagementSnapshot,
  source: ComputeSource,
  candidate: CandidateView,
  modelRefs: string[],
): ManagementChange {
  const change: ManagementChange = {
    schema: 'norvane.compute-management-change/v2',
    subject: { kind: 'candidate', candidate: candidate.candidate },
    expected_revisions: snapshot.revisions,
    selected_model_refs: modelRefs,
    intent: source.state === 'disabled' ? 'save_disabled' : 'save_ready',
    edit: { action: 'append_models' },
  };
  const validation = candidate.validation;
  if (validation !== undefined && validation !== null) {
    // The page sends a validation's revision as its decimal text.
    change.validation = { ...validation, validation_revision: numberText(validation.validation_revision) };
  }
  return change;
}

// The candidate's models the source does not have yet and the daemon lets the user choose.
export function modelsToAdd(source: ComputeSource, candidate: CandidateView) {
  const present = new Set((source.models ?? []).map((model) => model.upstream_model_id));
  return (candidate.models ?? []).filter((model) => model.selectable !== false && !present.has(model.upstream_model_id));
}

// ----- A saved source's keys: in use or not, and their order -----

// The keys in the order they are tried.
export function keysInOrder(source: ComputeSource): ManagedKey[] {
  const keys = Array.isArray(source.keys) ? source.keys : [];
  return keys
    .map((key, index) => ({ key, index }))
    .sort((a, b) => a.key.ordinal - b.key.ordinal || a.index - b.index)
    .map((entry) => entry.key);
}

// The order with one key moved a place earlier (-1) or later (+1); unchanged at either end.
export function moveKey(order: readonly string[], keyId: string, step: -1 | 1): string[] {
  const next = [...order];
  const from = next.indexOf(keyId);
  const to = from + step;
  if (from === -1 || to < 0 || to >= next.length) return next;
  [next[from], next[to]] = [next[to] as string, next[from] as string];
  return next;
}

// The key edits from the saved keys to the edited ones: a switch for each key turned on or off, against
// the generation the page saw, then the whole new order when it differs.
export function keyStateEdits(keys: readonly ManagedKey[], enabled: Readonly<Record<string, boolean>>, order: readonly string[]): KeyEdit[] {
  const edits: KeyEdit[] = [];
  for (const key of keys) {
    const wanted = enabled[key.key_id];
    if (wanted !== undefined && wanted !== key.enabled) {
      edits.push({ action: 'set_enabled', key_id: key.key_id, expected_generation: key.generation, enabled: wanted });
    }
  }
  const before = keys.map((key) => key.key_id);
  if (order.length !== before.length || order.some((id, index) => id !== before[index])) {
    edits.push({ action: 'set_order', key_ids: [...order] });
  }
  return edits;
}

// The source a connection form has just saved: the list says so once, the next time it is shown, and marks
// the source.
export interface SavedSource {
  name: string;
  sourceId: string | null;
}

let savedSource: SavedSource | null = null;

export function noticeForSources(saved: SavedSource): void {
  savedSource = saved;
}

export function takeSavedSource(): SavedSource | null {
  const saved = savedSource;
  savedSource = null;
  return saved;
}

// The masks of the keys a source holds now. The masks list also names generations a key has left behind;
// each key shows once, as its current generation (the one the source lists), else its latest one.
export function currentKeyMasks<Mask extends { key_id: string; generation: unknown }>(
  masks: readonly Mask[],
  source: Pick<ComputeSource, 'keys'>,
): Mask[] {
  const held = new Map((source.keys ?? []).map((key) => [key.key_id, numberText(key.generation)]));
  const generation = (mask: Mask) => {
    const text = numberText(mask.generation);
    return /^\d+$/.test(text) ? BigInt(text) : -1n;
  };
  const shown = new Map<string, Mask>();
  for (const mask of masks) {
    const current = held.get(mask.key_id);
    const seen = shown.get(mask.key_id);
    const exact = current !== undefined && numberText(mask.generation) === current;
    const seenExact = seen !== undefined && current !== undefined && numberText(seen.generation) === current;
    if (seen === undefined || exact || (!seenExact && generation(mask) > generation(seen))) shown.set(mask.key_id, mask);
  }
  return masks.filter((mask) => shown.get(mask.key_id) === mask);
}
