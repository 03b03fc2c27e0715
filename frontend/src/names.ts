// Names, never ids: an agent by its display name, a plan by the name it has in the catalogue, a model by the
// name the model directory gives it. The id stays for the Details fold, never a tooltip.
import { createContext } from 'preact';
import { useEffect, useState } from 'preact/hooks';

import { listModelMetadata, metadataName } from './client/models-catalog';
import { directoryListing } from './areas/models/catalog-rules';

import { catalogEntries } from './areas/routing/routing-rules';
import type { SnapshotState } from './areas/service';
import { absent, formatDateTime } from './format';
import { t, tValue } from './texts';

// A session by its title, else as "Session" and its time when it is known; its id is for the Details fold.
export function sessionName(title: string | null, when: unknown): string {
  if (title !== null && title.trim() !== '') return title;
  const time = when === null || when === undefined ? absent : formatDateTime(when);
  return time === absent ? t('sessions_untitled') : t('sessions_untitled_at', { time });
}

export function agentName(agentId: string): string {
  return tValue('agents_name', agentId);
}

export type PlanNames = ReadonlyMap<string, string>;

// The plans' names in the desktop snapshot's catalogue, by plan id.
export function planNamesOf(snapshot: SnapshotState | null | undefined): PlanNames {
  const view = snapshot?.view;
  if (!view || view.status !== 'ready') return new Map();
  return new Map(catalogEntries(view.value.catalog).filter((entry) => entry.kind === 'plan').map((entry) => [entry.id, entry.name]));
}

// The plans' names of the snapshot the page shows, for views deep under an area (a save's preview).
export const PlanNamesShown = createContext<PlanNames>(new Map());

// A plan's name; its id while the catalogue has no name for it.
export function planName(names: PlanNames, planId: string): string {
  return names.get(planId) ?? planId;
}

export type ModelNames = ReadonlyMap<string, string>;


// The directory's names of the models asked for, by model id: each id is searched for and only a record
// with exactly that key names it. A model the directory does not hold, or a failed read, leaves it out.
export async function readModelNames(modelIds: Iterable<string>): Promise<Map<string, string>> {
  const wanted = [...new Set(modelIds)];
  const found = await Promise.all(
    wanted.map(async (modelId) => {
      const answer = await listModelMetadata(directoryListing('model_metadata', modelId, null));
      const entry = answer.ok ? (answer.value?.records ?? []).find((record) => record.kind === 'model_metadata' && record.key === modelId) : undefined;
      const name = entry !== undefined ? metadataName(entry) : null;
      return name !== null ? ([modelId, name] as const) : null;
    }),
  );
  return new Map(found.filter((pair) => pair !== null));
}

// The names read so far in this page, so that a view opened again names its models at once.
const namesRead = new Map<string, string>();

// The names of the models a view shows, read once for each set of ids; the ids stand in until they come.
export function useModelNames(modelIds: readonly (string | null)[]): ModelNames {
  const ids = [...new Set(modelIds.filter((id): id is string => id !== null && id !== ''))].sort();
  const wanted = ids.join('\n');
  const [names, setNames] = useState<ModelNames>(() => new Map(ids.flatMap((id) => (namesRead.has(id) ? [[id, namesRead.get(id)!] as const] : []))));
  useEffect(() => {
    if (ids.length === 0) return undefined;
    let current = true;
    void readModelNames(ids).then((read) => {
      for (const [id, name] of read) namesRead.set(id, name);
      if (current) setNames((shown) => new Map([...shown, ...read]));
    });
    return () => {
      current = false;
    };
  }, [wanted]);
  return names;
}
