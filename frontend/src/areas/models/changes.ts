// The changes of a saved source the page previews: its own record (name, state, removal) and its keys,
// every other member as the management snapshot has it.
import type { ComputeManagementSnapshot, ComputeSource, KeyEdit, ManagementChange } from '../../client/models';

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

