// Work the page would lose if it were left now. An editor holds a claim while its form differs from what
// was saved; a move to another page and Quit ask first while any claim is held. The window's close button
// asks too: the desktop reads the question from the page when the button is pressed, and asks it itself.
import { useEffect, useMemo, useRef } from 'preact/hooks';

import { onSentChanges, sentChangeUnderWay } from './client/in-flight';
import { t } from './texts';

// Why the page is being left: a move inside the page, or Quit.
export type Leaving = 'move' | 'quit';

export interface LeaveQuestion {
  leaving: Leaving;
  go: () => void;
}

// Each holder's claim, with the values it held it for.
const claims = new Map<object, string>();
// The claims as they stood when a confirmed change went to the service: while the change waits for its
// answer, a claim still holding those values is the change sent, not work left unsaved. Typing on in the
// form makes it unsaved again, and so does a change that ends refused (its form still differs).
let sentClaims: ReadonlyMap<object, string> | null = null;
let question: LeaveQuestion | null = null;
const listeners = new Set<() => void>();

onSentChanges(() => {
  if (!sentChangeUnderWay()) sentClaims = null;
  else sentClaims ??= new Map(claims);
});

function told(): void {
  for (const listener of listeners) listener();
}

function unsavedCount(): number {
  let count = 0;
  for (const [holder, values] of claims) if (sentClaims?.get(holder) !== values) count += 1;
  return count;
}

export function hasUnsavedWork(): boolean {
  return unsavedCount() > 0;
}

// Holds or lets go of `holder`'s claim; `values` tells one state of the form's work from another.
export function claimUnsaved(holder: object, unsaved: boolean, values = ''): void {
  if (unsaved) claims.set(holder, values);
  else claims.delete(holder);
}

// Holds a claim for the component while `unsaved`, and lets go when it leaves the page. The answer lets go
// at once, for a component that moves on itself right after its work was saved or given up.
export function useUnsavedClaim(unsaved: boolean, values = ''): () => void {
  const holder = useMemo(() => ({}), []);
  useEffect(() => claimUnsaved(holder, unsaved, values), [unsaved, values]);
  useEffect(() => () => claimUnsaved(holder, false), []);
  return () => claimUnsaved(holder, false);
}

// The claim of a form that takes typing: held while the form is open and `values` differ from what they
// were when it opened (or when its work was last saved). The answer tells it that its work was saved, for
// a form that stays open with what was saved in it.
export function useEditsClaim(open: boolean, values: unknown): () => void {
  const now = JSON.stringify(values) ?? '';
  const start = useRef<string | null>(null);
  const latest = useRef(now);
  latest.current = now;
  if (!open) start.current = null;
  else start.current ??= now;
  const release = useUnsavedClaim(open && start.current !== now, now);
  return () => {
    start.current = latest.current;
    release();
  };
}

// Moves on from a page whose work was just saved, as the page itself does after a save: the page's claims
// go with it, without a question.
export function moveOnSaved(go: () => void): void {
  claims.clear();
  go();
}

// Runs `go` at once when nothing is unsaved; otherwise asks first and runs it only when the user leaves.
export function leaveThen(leaving: Leaving, go: () => void): void {
  if (!hasUnsavedWork()) {
    go();
    return;
  }
  question = { leaving, go };
  told();
}

export function currentLeaveQuestion(): LeaveQuestion | null {
  return question;
}

// The user's answer: leaving gives the work up (every claim goes) and then moves on.
export function answerLeaveQuestion(leave: boolean): void {
  const asked = question;
  question = null;
  told();
  if (asked === null || !leave) return;
  claims.clear();
  asked.go();
}

export function followLeaveQuestion(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The window's close button only hides the window, and the page keeps its work; the question says so.
// (The rules' unit tests load this module without a window.)
if (typeof window !== 'undefined') {
  window.__NORVANE_LEAVE_QUESTION__ = () =>
    !hasUnsavedWork()
      ? null
      : { title: t('leave_close_title'), message: t('leave_close_message'), stay: t('leave_stay'), leave: t('leave_close') };
}

// Lets go of every claim and drops an open question; for tests.
export function resetUnsavedWorkForTesting(): void {
  claims.clear();
  sentClaims = null;
  question = null;
  told();
}
