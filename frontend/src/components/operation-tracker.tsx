// The operation tracker: after a change is submitted, the shell follows the daemon's operation with
// `observe_operation` until it reaches a final state. Areas only announce that a change went in.
import { useEffect, useRef, useState } from 'preact/hooks';

import { failureCode } from '../client/failure';
import type { Result } from '../client/failure';
import { type ModelBudgetConflict, type OperationView, observeOperation, stopObserving } from '../client/operations';
import { onSentChanges, sentChangeUnderWay } from '../client/in-flight';
import { numberText } from '../client/json';
import { type TextKey, currentLanguage, messageTables, t, tValue } from '../texts';
import { FailureView } from './common';

const trackEvent = 'norvane-track-operation';

export const trackerInterval = 1000;

// How long a change that went through stays in the corner before it leaves by itself. One that failed
// stays until the user closes it.
export const trackerDismissDelay = 5000;

// What a submitted change does, in the page's words: a text such as "Renaming plan {name}" and the name
// it changes, which is shown as the user or the daemon wrote it.
export interface TrackedChange {
  text: TextKey;
  // A name as the user or the daemon wrote it; a function for a name the page words itself, so that it
  // follows the page's language while the change is shown.
  name?: string | (() => string);
}

const unnamedChange: TrackedChange = { text: 'tracker_change_unnamed' };

// Tells the shell that a change was submitted and its operation should be followed.
export function trackOperation(change: TrackedChange = unnamedChange): void {
  window.dispatchEvent(new CustomEvent<TrackedChange>(trackEvent, { detail: change }));
}

// Calls `follow` with what changes each time an area announces a submitted change; answers the function
// that stops listening.
export function onTrackOperation(follow: (change: TrackedChange) => void): () => void {
  const listener = (event: Event) => follow((event as CustomEvent<TrackedChange | null>).detail ?? unnamedChange);
  window.addEventListener(trackEvent, listener);
  return () => window.removeEventListener(trackEvent, listener);
}

// A text with the one value it holds in place ("{name}", "{price}"), the value marked as supplied: a name as
// the user or the daemon wrote it, or a value formatted for the page's locale.
export function ChangeText({ change }: { change: TrackedChange }) {
  const [before, after] = messageTables[currentLanguage()][change.text].split(/\{\w+\}/);
  if (after === undefined) return <>{before}</>;
  return (
    <>
      {before}
      <span data-supplied>{typeof change.name === 'function' ? change.name() : (change.name ?? '')}</span>
      {after}
    </>
  );
}

// The change as told once it went through ("Plan Main was published"), where its words have that form; the
// heading of a change done then no longer says it is under way.
export function doneChange(change: TrackedChange): TrackedChange {
  const done = `${change.text}_done`;
  return done in messageTables[currentLanguage()] ? { ...change, text: done as TextKey } : change;
}

export const finalStates: readonly string[] = ['succeeded', 'needs_attention', 'rolled_back'];

// Failures after which the view the page holds no longer matches the daemon's: the user refreshes.
const refreshCodes: readonly string[] = ['OPERATION_SNAPSHOT_STALE', 'OPERATION_IDENTITY_MISMATCH', 'IDEMPOTENCY_KEY_REUSED'];

// What one answer of `observe_operation` means for the tracker: look again a second later, stop at a final
// state (nothing pending any more counts as one), end quietly, or stop and show a failure.
export type TrackerStep =
  | { kind: 'running'; view: OperationView }
  | { kind: 'final'; view: OperationView | null }
  | { kind: 'quiet' }
  | { kind: 'refresh'; failure: unknown }
  | { kind: 'failed'; failure: unknown };

export function trackerStep(answer: Result<OperationView | null>): TrackerStep {
  if (answer.ok) {
    const view = answer.value;
    if (view === null || typeof view !== 'object') return { kind: 'final', view: null };
    return finalStates.includes(view.state) ? { kind: 'final', view } : { kind: 'running', view };
  }
  const code = failureCode(answer.failure);
  if (code === 'OBSERVATION_STOPPED') return { kind: 'quiet' };
  if (code !== null && refreshCodes.includes(code)) return { kind: 'refresh', failure: answer.failure };
  return { kind: 'failed', failure: answer.failure };
}

// The state in the page's words; a state the page has no text for is shown as the daemon wrote it.
function StateText({ state }: { state: string }) {
  const text = tValue('tracker_state', state);
  return text === state ? <span data-supplied>{state}</span> : <span>{text}</span>;
}

type Shown =
  | { kind: 'idle' }
  | { kind: 'waiting' }
  | { kind: 'running'; view: OperationView }
  | { kind: 'final'; view: OperationView | null }
  | { kind: 'refresh'; failure: unknown }
  | { kind: 'failed'; failure: unknown };

// The budget conflict a refused plan change reports: which agent's route would lose which capacity.
export function BudgetConflict({ conflict }: { conflict: ModelBudgetConflict }) {
  const blockers = Array.isArray(conflict.blockers) ? conflict.blockers : [];
  return (
    <ul class="budget-conflict" data-budget-conflict>
      {blockers.map((blocker, index) => (
        <li key={index}>
          {t('tracker_budget_blocker', {
            reason: tValue('tracker_budget_reason', blocker.reason),
            declared: numberText(blocker.declared?.context_window_tokens),
            proposed: blocker.proposed ? numberText(blocker.proposed.context_window_tokens) : '—',
          })}{' '}
          <span data-supplied>
            {blocker.agent_kind} · {blocker.context_id} · {blocker.model_alias}
          </span>
        </li>
      ))}
    </ul>
  );
}

// Whether what is shown is a change that went through: it then leaves by itself.
function succeeded(shown: Shown): boolean {
  return shown.kind === 'final' && (shown.view === null || shown.view.state === 'succeeded');
}

// How long a confirmed change waits for its answer before the corner says that it waits: a quick answer
// comes and goes without a flash of text.
export const sentNoteDelay = 600;

// Whether a confirmed change has waited for its answer longer than `sentNoteDelay`.
function useSentWaiting(): boolean {
  const [waiting, setWaiting] = useState(false);
  useEffect(() => {
    let timer: number | undefined;
    const follow = () => {
      window.clearTimeout(timer);
      if (!sentChangeUnderWay()) return setWaiting(false);
      timer = window.setTimeout(() => setWaiting(sentChangeUnderWay()), sentNoteDelay);
    };
    follow();
    const unlisten = onSentChanges(follow);
    return () => {
      unlisten();
      window.clearTimeout(timer);
    };
  }, []);
  return waiting;
}

// Follows the operation an area announced; at its end tells the daemon to stop and has the snapshot read
// again. Never two calls are outstanding: the next look is planned only once the last one answered. It is
// shown in a corner over the page, naming the change and how it went.
export function OperationTracker({ reload }: { reload: () => void }) {
  const [shown, setShown] = useState<Shown>({ kind: 'idle' });
  const [change, setChange] = useState<TrackedChange>(unnamedChange);
  const generation = useRef(0);
  const timer = useRef<number | undefined>(undefined);
  const sentWaiting = useSentWaiting();

  useEffect(() => {
    const stop = () => {
      generation.current += 1;
      window.clearTimeout(timer.current);
    };
    const look = async (mine: number) => {
      const answer = await observeOperation();
      if (mine !== generation.current) return;
      const step = trackerStep(answer);
      switch (step.kind) {
        case 'running':
          setShown(step);
          timer.current = window.setTimeout(() => void look(mine), trackerInterval);
          return;
        case 'final':
          setShown(step);
          await stopObserving();
          if (mine === generation.current) reload();
          return;
        case 'quiet':
          setShown({ kind: 'idle' });
          return;
        default:
          setShown(step);
      }
    };
    const follow = (tracked: TrackedChange) => {
      stop();
      setChange(tracked);
      setShown({ kind: 'waiting' });
      void look(generation.current);
    };
    const unlisten = onTrackOperation(follow);
    return () => {
      unlisten();
      stop();
    };
  }, []);

  useEffect(() => {
    if (!succeeded(shown)) return undefined;
    const leave = window.setTimeout(() => setShown({ kind: 'idle' }), trackerDismissDelay);
    return () => window.clearTimeout(leave);
  }, [shown]);

  if (shown.kind === 'idle') {
    if (!sentWaiting) return null;
    return (
      // In the tracker's corner, under an id of its own: the tracker itself comes once the change is answered.
      <section id="sent-change" class="card tracker" role="status" data-outcome="busy" aria-live="polite">
        <div class="tracker-heading">
          <p>{t('tracker_sent_saving')}</p>
        </div>
        <p>{t('tracker_sent_waiting')}</p>
        <progress class="tracker-progress" />
      </section>
    );
  }
  const close = () => {
    generation.current += 1;
    window.clearTimeout(timer.current);
    setShown({ kind: 'idle' });
  };
  const view = shown.kind === 'running' || shown.kind === 'final' ? shown.view : null;
  const busy = shown.kind === 'running' || shown.kind === 'waiting';
  const outcome = busy ? 'busy' : succeeded(shown) ? 'done' : 'failed';
  return (
    <section
      id="operation-tracker"
      class="card tracker"
      role="status"
      data-state={view?.state ?? shown.kind}
      data-outcome={outcome}
      aria-live="polite"
    >
      <div class="tracker-heading">
        <p id="tracker-change">
          <ChangeText change={outcome === 'done' ? doneChange(change) : change} />
        </p>
        {busy ? null : (
          <button id="tracker-close" class="close" type="button" aria-label={t('tracker_close')} title={t('tracker_close')} onClick={close}>
            ×
          </button>
        )}
      </div>
      {shown.kind === 'waiting' ? <p id="tracker-state">{t('tracker_waiting')}</p> : null}
      {view !== null ? (
        <p id="tracker-state" data-operation={view.operation_id}>
          <StateText state={view.state} />
        </p>
      ) : null}
      {shown.kind === 'running' ? <progress class="tracker-progress" /> : null}
      {shown.kind === 'final' && view === null ? <p id="tracker-state">{t('tracker_ended')}</p> : null}
      {view?.safe_error_code ? <FailureView failure={view.safe_error_code} change /> : null}
      {view?.model_budget_conflict ? <BudgetConflict conflict={view.model_budget_conflict} /> : null}
      {shown.kind === 'refresh' || shown.kind === 'failed' ? <FailureView failure={shown.failure} /> : null}
      {shown.kind === 'refresh' ? (
        <div class="actions">
          <button
            id="tracker-refresh"
            type="button"
            onClick={() => {
              close();
              reload();
            }}
          >
            {t('refresh')}
          </button>
        </div>
      ) : null}
    </section>
  );
}
