// Reading the daemon's recorded sessions (one command, many views) and deleting one session.
import { askingToRemove } from '../confirmations';
import { call } from './call';
import type { Json } from './json';

export { type RequestListQuery, observationSchema, requestListQuery } from './observation-queries';

export type ObservationView =
  | 'analysis'
  | 'status'
  | 'sessions'
  | 'timeline'
  | 'routing_timeline'
  | 'catalog'
  | 'ancestry'
  | 'content'
  | 'facts'
  | 'search'
  | 'session_search'
  | 'value'
  | 'home_value'
  | 'value_report'
  | 'api_equivalent_value'
  | 'plan_quality'
  | 'plan_trust'
  | 'plan_trust_replay'
  | 'plan_trust_suggestions';

export { type ObservationReadRequest, observationRead, observationRereads, readRequest } from './observation-read';

export type DeletionDataClass = 'content_only' | 'facts_and_content';

export interface ObservationDeleteInput {
  session_id: string;
  data_class: DeletionDataClass;
  language: 'en' | 'zh';
}

// What a deletion did, or {"cancelled": true} when the user did not accept the program's question.
export interface ObservationDeleteOutcome {
  cancelled?: boolean;
  session?: { new_store_revision: Json; tombstone_reason?: string; garbage_collected_blobs: Json };
  managed_native_cleanup_pending?: boolean;
  managed_object_cleanup_pending?: boolean;
  object_cleanup_pending?: boolean;
}

// The program asks the user before it deletes; its question is shown as a destructive one.
export const observationDelete = (input: ObservationDeleteInput) =>
  askingToRemove(() => call<ObservationDeleteOutcome>('observation_delete', { input }));
