// Work the page would lose if it were left now. An editor holds a claim while its form differs from what
// was saved; a move to another page, Quit and the window's close button ask first while any claim is held.
// The desktop keeps a copy of the flag, so that its close button can ask without waiting on the page; when
// the page does not answer, a second press of the close button closes the window all the same.
import { useEffect, useMemo } from 'preact/hooks';

import { plugins } from './bridge';

// Why the page is being left: a move inside the page, Quit, or the window's close button.
export type Leaving = 'move' | 'quit' | 'close';

export interface LeaveQuestion {
  leaving: Leaving;
  go: () => void;
}

const claims = new Set<object>();
let question: LeaveQuestion | null = null;
const listeners = new Set<() => void>();

// The desktop's event when its close button was pressed while the page had unsaved work.
export const closeRequestedEvent = 'norvane://close-requested';

function told(): void {
  for (const listener of listeners) listener();
}

function tellDesktop(): void {
  plugins()
    ?.setUnsaved(claims.size > 0)
    .catch(() => {});
}

export function hasUnsavedWork(): boolean {
  return claims.size > 0;
}

// Holds or lets go of `holder`'s claim.
export function claimUnsaved(holder: object, unsaved: boolean): void {
  const before = claims.size;
  if (unsaved) claims.add(holder);
  else claims.delete(holder);
  if ((before > 0) !== (claims.size > 0)) tellDesktop();
}

// Holds a claim for the component while `unsaved`, and lets go when it leaves the page. The answer lets go
// at once, for a component that moves on itself right after its work was saved or given up.
export function useUnsavedClaim(unsaved: boolean): () => void {
  const holder = useMemo(() => ({}), []);
  useEffect(() => claimUnsaved(holder, unsaved), [unsaved]);
  useEffect(() => () => claimUnsaved(holder, false), []);
  return () => claimUnsaved(holder, false);
}

// Runs `go` at once when nothing is unsaved; otherwise asks first and runs it only when the user leaves.
export function leaveThen(leaving: Leaving, go: () => void): void {
  if (claims.size === 0) {
    go();
    return;
  }
  question = { leaving, go };
  told();
}

export function currentLeaveQuestion(): LeaveQuestion | null {
  return question;
}

// The user's answer: leaving lets go of every claim (the work is given up) and then moves on.
export function answerLeaveQuestion(leave: boolean): void {
  const asked = question;
  question = null;
  told();
  if (asked === null) return;
  if (!leave) {
    // The desktop counts a close it asked about as answered once it hears the flag again.
    if (asked.leaving === 'close') tellDesktop();
    return;
  }
  if (asked.leaving !== 'close') {
    claims.clear();
    tellDesktop();
  }
  asked.go();
}

export function followLeaveQuestion(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// Lets go of every claim and drops an open question; for tests.
export function resetUnsavedWorkForTesting(): void {
  claims.clear();
  question = null;
  told();
}
