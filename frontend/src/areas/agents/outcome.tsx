// What an agent settings change came to: a preview the daemon would not apply (with its blockers), a
// submitted change (the shell's tracker follows it), the original operation restored, or an unknown
// answer. A change the user declined shows nothing.
import { useEffect } from 'preact/hooks';

import type { AgentOutcome } from '../../client/agents';
import { writeJson } from '../../client/json';
import { FailureView } from '../../components/common';
import { type TrackedChange, trackOperation } from '../../components/operation-tracker';
import { failureMessage } from '../../failure-messages';
import { t } from '../../texts';
import { outcomeKind, outcomeSaved } from './agent-settings';

export function OutcomeView({ outcome, change }: { outcome: AgentOutcome; change: TrackedChange }) {
  const kind = outcomeKind(outcome);
  useEffect(() => {
    if (kind === 'submitted') trackOperation(change);
  }, [outcome]);
  if (kind === 'cancelled') return null;
  if (kind === 'blocked') {
    const blockers = outcome.preview.blockers ?? [];
    return (
      <div class="outcome" data-outcome={kind}>
        <p class="failure">{t('agents_outcome_blocked')}</p>
        {blockers.length > 0 ? (
          <ul>
            {blockers.map((blocker, index) => (
              <li key={index} data-supplied>
                {typeof blocker === 'string' ? blocker : writeJson(blocker)}
              </li>
            ))}
          </ul>
        ) : null}
      </div>
    );
  }
  const texts = {
    submitted: 'agents_outcome_submitted',
    restored: 'agents_outcome_restored',
    unknown: 'agents_outcome_unknown',
  } as const;
  return (
    <p class="outcome" data-outcome={kind} data-saved={outcomeSaved(outcome) ? 'true' : undefined}>
      {t(outcomeSaved(outcome) ? 'agents_outcome_saved' : texts[kind])}
    </p>
  );
}

// A failed change. When the request may have reached the service, the change may have been applied: the
// page offers to follow the service's operation instead of sending the change again.
export function ChangeFailure({ failure, change }: { failure: unknown; change: TrackedChange }) {
  const mayHaveApplied = failureMessage(failure, true).kind === 'may_have_applied';
  return (
    <>
      <FailureView failure={failure} change />
      {mayHaveApplied ? (
        <button type="button" class="follow-operation" onClick={() => trackOperation(change)}>
          {t('agents_follow_operation')}
        </button>
      ) : null}
    </>
  );
}
