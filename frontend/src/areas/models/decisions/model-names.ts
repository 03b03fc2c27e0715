// The names the user's sources give their models. A decision service names its model by the id the source
// is asked with; the page shows the name the source lists for that id, and the id itself only under Details.
import type { ComputeSource } from '../../../client/models';

export type ModelNames = (sourceId: string, modelId: string) => string | null;

export const noModelNames: ModelNames = () => null;

export function modelNamesOf(sources: readonly ComputeSource[]): ModelNames {
  const names = new Map<string, Map<string, string>>();
  for (const source of sources) {
    const models = new Map<string, string>();
    for (const model of source.models ?? []) {
      if (model.display_name.trim() !== '') models.set(model.upstream_model_id, model.display_name);
    }
    names.set(source.source_id, models);
  }
  return (sourceId, modelId) => names.get(sourceId)?.get(modelId) ?? null;
}
