// Following the daemon's pending operation after a change went in.
import { call } from './call';
import type { Json } from './json';

export interface ModelTokenBudget {
  context_window_tokens: Json;
  max_output_tokens: Json;
}

// One installed route a plan change would take capacity from.
export interface ModelBudgetBlocker {
  agent_kind: string;
  context_id: string;
  plan_id: string;
  model_alias: string;
  reason: string;
  declared: ModelTokenBudget;
  proposed: ModelTokenBudget | null;
}

export interface ModelBudgetConflict {
  schema: string;
  blockers: ModelBudgetBlocker[];
}

export interface OperationView {
  model_budget_conflict?: ModelBudgetConflict;
  operation_id: string;
  state: string;
  sequence: Json;
  cancellable: boolean;
  accepted_digest: string;
  safe_error_code?: string | null;
  failure_detail?: Json;
}

// What became of an applied change.
export interface MutationOutcome {
  state: 'submitted' | 'original_operation_restored' | 'response_unknown' | 'cancelled_before_apply' | string;
  operation: OperationView | null;
}

// The pending operation as the daemon sees it now; null once nothing is pending.
export const observeOperation = () => call<OperationView | null>('observe_operation', {});

export const stopObserving = () => call<null>('stop_observing', {});
