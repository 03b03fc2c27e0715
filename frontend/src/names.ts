// Names, never ids: an agent by its display name, a plan by the name it has in the catalogue. The id stays
// for a tooltip or the Details fold.
import { createContext } from 'preact';

import { catalogEntries } from './areas/routing/routing-rules';
import type { SnapshotState } from './areas/service';
import { tValue } from './texts';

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
