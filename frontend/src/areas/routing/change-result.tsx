// A plan change sent from this area: its outcome starts the tracker or is told in place, and a refusal is
// shown at the field it belongs to.
import { useState } from 'preact/hooks';

import type { Result } from '../../client/failure';
import { sendingConfirmed } from '../../client/in-flight';
import type { MutationOutcome } from '../../client/operations';
import { BudgetConflict, type TrackedChange, trackOperation } from '../../components/operation-tracker';
import { FailureView } from '../../components/common';
import { useOneAtATime } from '../../components/one-at-a-time';
import { t } from '../../texts';
import { type FormField, type OutcomeResult, budgetConflict, failureField, outcomeResult } from './routing-rules';

export interface ChangeState {
  busy: boolean;
  result: OutcomeResult | null;
  failure: unknown;
  field: FormField | null;
}

export function usePlanChange() {
  const [state, setState] = useState<ChangeState>({ busy: false, result: null, failure: null, field: null });
  const once = useOneAtATime();
  // `change` names what the change does, for the shell's change tracker. A change asked for while one is
  // under way is not sent.
  const run = (send: () => Promise<Result<MutationOutcome>>, field: FormField, change: TrackedChange, after?: (result: OutcomeResult) => void) =>
    once(() => sendChange(send, field, change, after));
  const sendChange = async (send: () => Promise<Result<MutationOutcome>>, field: FormField, change: TrackedChange, after?: (result: OutcomeResult) => void) => {
    setState({ busy: true, result: null, failure: null, field: null });
    // Sent at the user's word: while it waits for its answer it is no unsaved work, and the page says it waits.
    const answer = await sendingConfirmed(send);
    if (!answer.ok) {
      // A refusal is told where the change was asked for, unless it concerns the whole form.
      setState({ busy: false, result: null, failure: answer.failure, field: failureField(answer.failure) === 'form' ? 'form' : field });
      return;
    }
    const result = outcomeResult(answer.value);
    setState({ busy: false, result, failure: null, field });
    if (result === 'tracking') trackOperation(change);
    if (result !== 'nothing') after?.(result);
  };
  return { state, run, clear: () => setState({ busy: false, result: null, failure: null, field: null }) };
}

// What came of the change, shown beside the field it was sent from.
export function ChangeResult({ state, field }: { state: ChangeState; field: FormField }) {
  if (state.field !== field) return null;
  const conflict = state.failure !== null ? budgetConflict(state.failure) : null;
  return (
    <div class="change-result" data-field={field}>
      {state.result === 'tracking' ? <p class="muted">{t('routing_change_submitted')}</p> : null}
      {state.result === 'not_applied' ? <p class="failure">{t('routing_change_not_applied')}</p> : null}
      {state.result === 'refresh' ? <p class="failure">{t('routing_change_unknown')}</p> : null}
      {state.failure !== null ? <FailureView failure={state.failure} change /> : null}
      {conflict !== null ? (
        <>
          <p class="failure">{t('routing_budget_conflict')}</p>
          <BudgetConflict conflict={conflict as never} />
        </>
      ) : null}
    </div>
  );
}
