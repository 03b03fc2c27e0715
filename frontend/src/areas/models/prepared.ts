// A connection prepared from a scan, carried from the scan page into the add-connection form, where the
// user checks it and saves it. It lives only until the form takes it.
import type { FormModel } from '../../catalog-models';
import { defaultDeclaration } from '../../catalog-models';
import type { CommandFailure } from '../../client/failure';
import type { ComputeSource } from '../../client/models';
import type { CandidateView, ConnectionPoint, Revision } from '../../client/models-catalog';
import type { ReadState } from './read';

export interface PreparedConnection {
  point: ConnectionPoint;
  candidate: CandidateView;
}

let held: PreparedConnection | null = null;

export function holdPrepared(prepared: PreparedConnection): void {
  held = prepared;
}

// The prepared connection, once: the form that takes it owns it from then on.
export function takePrepared(): PreparedConnection | null {
  const prepared = held;
  held = null;
  return prepared;
}

// The catalogue option the form opens with: the one the scanned configuration matches, when the
// catalogue offers it.
export function preparedOptionId(prepared: PreparedConnection, optionIds: readonly string[]): string | null {
  const id = prepared.point.connection_option_id;
  return id !== null && optionIds.includes(id) ? id : null;
}

// The form's models for a prepared connection: the option's catalogue models, then those of the candidate
// the catalogue lacks (declared with the usual starting facts). Chosen are the candidate's selectable
// models, or the configuration's default model when the candidate offers none.
export function preparedModels(catalog: readonly FormModel[], prepared: PreparedConnection): { models: FormModel[]; selected: string[] } {
  const models = [...catalog];
  const known = new Set(models.map((model) => model.upstream_model_id));
  for (const model of prepared.candidate.models) {
    if (known.has(model.upstream_model_id)) continue;
    known.add(model.upstream_model_id);
    models.push({ upstream_model_id: model.upstream_model_id, display_name: model.display_name, capabilities: defaultDeclaration() });
  }
  const selectable = prepared.candidate.models.filter((model) => model.selectable).map((model) => model.upstream_model_id);
  const fallback = prepared.point.default_model_id;
  const selected = selectable.length > 0 ? selectable : fallback !== null && known.has(fallback) ? [fallback] : [];
  return { models, selected };
}

// Where a prepared connection stands against the saved sources: a new connection; one the scan found saved,
// with the revision the check and the save rest on; or one whose source cannot be told yet (the list is
// still loading or could not be read) or is no longer saved. Only a new or a found connection may be
// checked: checking any other as new would save the same source a second time.
export type PreparedSource =
  | { kind: 'new' }
  | { kind: 'saved'; source_id: string; revision: Revision; display_name: string }
  | { kind: 'waiting' }
  | { kind: 'unreadable'; failure: CommandFailure }
  | { kind: 'gone' };

export function preparedExistingSource(
  prepared: PreparedConnection | null,
  sources: ReadState<{ sources: readonly ComputeSource[] }>,
): PreparedSource {
  const id = prepared?.candidate.existing_source_id;
  if (id === undefined || id === null) return { kind: 'new' };
  if (sources.kind === 'loading') return { kind: 'waiting' };
  if (sources.kind === 'failed') return { kind: 'unreadable', failure: sources.failure };
  const source = sources.value.sources.find((entry) => entry.source_id === id);
  return source === undefined
    ? { kind: 'gone' }
    : { kind: 'saved', source_id: source.source_id, revision: source.revision, display_name: source.display_name };
}
