// The desktop snapshot as one read gives it. Kept apart from its views so that the page's first reads, sent
// before the rest of its script has run, need nothing else.
import { call } from './call';
import { failureCode } from './failure';
import type { Result } from './failure';
import type { Json } from './json';

export const snapshotRereads = 3;

export interface DesktopSnapshot {
  service?: {
    daemon_role?: string;
    gateway?: string;
    recovery_ready?: boolean;
    mutation_available?: boolean;
    active_publication?: { revision: Json } | null;
    revisions?: Record<string, Json> | null;
  };
  native_connection?: string | null;
  trusted_authority?: boolean;
  pending?: { operation_kind?: string; plan_id?: string } | null;
  restore_names?: { plan_id: string; previous_name: string }[];
  catalog?: {
    plans?: { model_alias?: string; agent_plan_id?: string }[];
    drafts?: { draft_id?: string }[];
  } | null;
  catalog_error?: unknown;
}

// Reads the snapshot; when the service changed while it was read, a fresh read gives one consistent view.
export async function readSnapshot<T = DesktopSnapshot>(
  read: () => Promise<Result<T>> = () => call<T>('desktop_snapshot'),
): Promise<Result<T>> {
  let answer = await read();
  for (let reread = 0; !answer.ok && failureCode(answer.failure) === 'READ_SNAPSHOT_CHANGED' && reread < snapshotRereads; reread += 1) {
    answer = await read();
  }
  return answer;
}
