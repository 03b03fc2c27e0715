// Work the page would lose if it were left now. An editor holds a claim while its form differs from what
// was saved; a move to another page and Quit ask first while any claim is held. The window's close button
// asks too: the desktop reads the question from the page when the button is pressed, and asks it itself.
// Quit also asks while a change the user confirmed waits for the service's answer: it can wait for the
// answer (for a while, with its progress shown) or quit without it. Each claim names its form, so that the
// questions say whose work is at stake.
import { useEffect, useMemo, useRef } from 'preact/hooks';

import { onSentChanges, sentChangeUnderWay } from './client/in-flight';
import type { TrackedChange } from './components/operation-tracker';
import { formatList } from './format';
import { currentLanguage, t } from './texts';

// Why the page is being left: a move inside the page, or Quit.
export type Leaving = 'move' | 'quit';

// The name of a form's work, in the page's words with the one name it holds as the user or the service
// wrote it ("the decision service {name}").
export type WorkName = TrackedChange;

// How long Quit waits for a confirmed change's answer before it asks again. A change's command waits 30
// seconds for each call to the service, and a change may take a registration and a look-up beside its apply.
export const sentWaitLimit = 60_000;

export interface SentWait {
  // When the wait began (Date.now()), for its progress.
  since: number;
  // The limit passed without an answer.
  late: boolean;
}

export interface LeaveQuestion {
  leaving: Leaving;
  // Unsaved work in forms, or a confirmed change still waiting for the service's answer.
  kind: 'unsaved' | 'sent';
  // For a sent change: the wait the user asked for, while it lasts or once it ran out.
  waiting: SentWait | null;
  go: () => void;
}

interface Claim {
  values: string;
  name: WorkName | undefined;
}

// Each holder's claim, with the values it held it for.
const claims = new Map<object, Claim>();
// The claims as they stood when a confirmed change went to the service: while the change waits for its
// answer, a claim still holding those values is the change sent, not work left unsaved. Typing on in the
// form makes it unsaved again, and so does a change that ends refused (its form still differs).
let sentClaims: ReadonlyMap<object, string> | null = null;
let question: LeaveQuestion | null = null;
const listeners = new Set<() => void>();

onSentChanges(() => {
  if (!sentChangeUnderWay()) sentClaims = null;
  else sentClaims ??= new Map([...claims].map(([holder, claim]) => [holder, claim.values]));
});

function told(): void {
  for (const listener of listeners) listener();
}

// The claims that are work left unsaved, and those that are a change sent and not yet answered.
function claimsWhere(sent: boolean): Claim[] {
  const found: Claim[] = [];
  for (const [holder, claim] of claims) if ((sentClaims?.get(holder) === claim.values) === sent) found.push(claim);
  return found;
}

export function hasUnsavedWork(): boolean {
  return claimsWhere(false).length > 0;
}

// Holds or lets go of `holder`'s claim; `values` tells one state of the form's work from another, `name`
// says whose work it is.
export function claimUnsaved(holder: object, unsaved: boolean, values = '', name?: WorkName): void {
  if (unsaved) claims.set(holder, { values, name });
  else claims.delete(holder);
}

// Holds a claim for the component while `unsaved`, and lets go when it leaves the page. The answer lets go
// at once, for a component that moves on itself right after its work was saved or given up.
export function useUnsavedClaim(unsaved: boolean, values = '', name?: WorkName): () => void {
  const holder = useMemo(() => ({}), []);
  // After every drawing, so that the claim names the form as it stands.
  useEffect(() => claimUnsaved(holder, unsaved, values, name));
  useEffect(() => () => claimUnsaved(holder, false), []);
  return () => claimUnsaved(holder, false);
}

// The claim of a form that takes typing: held while the form is open and `values` differ from what they
// were when it opened (or when its work was last saved). The answer tells it that its work was saved, for
// a form that stays open with what was saved in it.
export function useEditsClaim(open: boolean, values: unknown, name?: WorkName): () => void {
  const now = JSON.stringify(values) ?? '';
  const start = useRef<string | null>(null);
  const latest = useRef(now);
  latest.current = now;
  if (!open) start.current = null;
  else start.current ??= now;
  const release = useUnsavedClaim(open && start.current !== now, now, name);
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
// Quit asks too while a confirmed change waits for its answer; a move inside the page leaves it waiting.
export function leaveThen(leaving: Leaving, go: () => void): void {
  const kind = leaving === 'quit' && sentChangeUnderWay() ? 'sent' : hasUnsavedWork() ? 'unsaved' : null;
  if (kind === null) {
    go();
    return;
  }
  endWait();
  question = { leaving, kind, waiting: null, go };
  told();
}

export function currentLeaveQuestion(): LeaveQuestion | null {
  return question;
}

// The user's answer: leaving gives the work up (every claim goes, and a change sent is not waited for)
// and then moves on.
export function answerLeaveQuestion(leave: boolean): void {
  const asked = question;
  endWait();
  question = null;
  told();
  if (asked === null || !leave) return;
  claims.clear();
  asked.go();
}

// What ends the wait under way: its listener and its limit.
let wait: { unlisten: () => void; limit: number } | null = null;

function endWait(): void {
  if (wait === null) return;
  wait.unlisten();
  window.clearTimeout(wait.limit);
  wait = null;
}

// Runs `then` once the effects of the drawings now due have run: the page's framework runs them after the
// next frame, or a tenth of a second later where no frame comes, and this comes after it either way.
function afterEffects(then: () => void): void {
  let done = false;
  const run = () => {
    if (done) return;
    done = true;
    window.clearTimeout(late);
    window.setTimeout(then);
  };
  const late = window.setTimeout(run, 100);
  if (typeof requestAnimationFrame === 'function') requestAnimationFrame(run);
}

// The user chose to wait for the change sent. Once it is answered the leaving is asked for again, after
// the form that sent it has taken its answer in (a refused change leaves its form unsaved, and that is
// asked about). Past the limit the question comes back and says that no answer came.
export function waitForSentChange(): void {
  const asked = question;
  if (asked === null || asked.kind !== 'sent') return;
  endWait();
  const waiting = { ...asked, waiting: { since: Date.now(), late: false } };
  question = waiting;
  const answered = () => {
    if (sentChangeUnderWay()) return;
    endWait();
    // The form takes the answer in first (its own code after the answer, then its drawing's effects).
    window.setTimeout(() =>
      afterEffects(() => {
        if (question !== waiting) return;
        question = null;
        told();
        leaveThen(waiting.leaving, waiting.go);
      }),
    );
  };
  wait = {
    unlisten: onSentChanges(answered),
    limit: window.setTimeout(() => {
      if (question !== waiting || waiting.waiting === null) return;
      endWait();
      question = { ...waiting, waiting: { ...waiting.waiting, late: true } };
      told();
    }, sentWaitLimit),
  };
  told();
  answered();
}

// A name's words, with the name it holds in place.
export function workWords(name: WorkName): string {
  const value = typeof name.name === 'function' ? name.name() : (name.name ?? '');
  return t(name.text, { name: value });
}

// The names a question lists: at most three, the rest counted as other forms.
export const namesListed = 3;

// The names of the forms whose work is unsaved (`sent` false) or sent and waiting for its answer; a form
// that gives no name counts among the others, and `others` says how many are not listed by name.
export function workNames(sent: boolean): { names: WorkName[]; others: number } {
  const found = claimsWhere(sent);
  const names: WorkName[] = [];
  let others = 0;
  for (const claim of found) {
    if (claim.name !== undefined && names.length < namesListed) names.push(claim.name);
    else others += 1;
  }
  return { names, others };
}

export function followLeaveQuestion(listener: () => void): () => void {
  listeners.add(listener);
  return () => listeners.delete(listener);
}

// The unsaved work in words, as one plain text: the forms by name, or a form of the page.
export function unsavedWorkText(): string {
  if (workNames(false).names.length === 0) return t('leave_message');
  return t('leave_message_named', { names: workNamesText(false) });
}

// The forms at stake by name as one plain list in the page's language, the others counted at its end.
export function workNamesText(sent: boolean): string {
  const { names, others } = workNames(sent);
  const listed = names.map(workWords);
  if (others > 0) listed.push(t('leave_other_forms', { count: others }));
  return formatList(listed);
}

// The window's close button only hides the window, and the page keeps its work; the question says so.
// The shell's script holds the hook the desktop calls and takes the page's answer once; the page hands it
// over at its start. (The rules' unit tests load this module without a window.)
export function closeQuestion() {
  if (!hasUnsavedWork()) return null;
  return {
    title: t('leave_close_title'),
    // Chinese sentences follow one another without a space.
    message: [unsavedWorkText(), t('leave_close_kept')].join(currentLanguage() === 'zh' ? '' : ' '),
    stay: t('leave_stay'),
    leave: t('leave_close'),
  };
}

if (typeof window !== 'undefined') window.__NORVANE__?.provideLeaveQuestion?.(closeQuestion);

// Lets go of every claim and drops an open question; for tests.
export function resetUnsavedWorkForTesting(): void {
  endWait();
  claims.clear();
  sentClaims = null;
  question = null;
  told();
}
