// How many of the page's reads and commands are under way. Every call to the desktop passes through
// `call`, which counts itself here from the moment it is sent until its answer, failure or time-out has
// come; the count is published on the document's root element as `data-in-flight`, so that whoever drives
// the page from outside (the window tests, a support session) can tell a page that still waits for an
// answer from one that has them all.
//
// A refresh the page makes by itself in the background (a poll read again every few seconds) is started
// inside `inBackground` and is not counted: it changes nothing while it is out, the page keeps showing what
// it read before, and counting it would leave the count never at rest for long on a page that polls.

let underWay = 0;
let background = 0;

// The calls under way, each marked once a change it carries was confirmed: the user said yes to the
// program's question while it was out, so the change has gone to the local service. A change sent so is
// no longer the user's unsaved work, and the page says that it waits for the service's answer.
const calls = new Set<{ sent: boolean }>();
const sentListeners = new Set<() => void>();

function sentCount(): number {
  let count = 0;
  for (const entry of calls) if (entry.sent) count += 1;
  return count;
}

function publish(): void {
  if (typeof document === 'undefined') return;
  document.documentElement.dataset.inFlight = String(underWay);
  document.documentElement.dataset.sentUnderWay = String(sentCount());
}

function toldSent(): void {
  publish();
  for (const listener of sentListeners) listener();
}

// A call under way, as `newestCall` names it.
export type CallMark = object;

// The call started last of those under way: when the program asks a question, the command that brought it
// is the newest one out (a read started later is not the change).
export function newestCall(): CallMark | null {
  let newest: { sent: boolean } | null = null;
  for (const entry of calls) newest = entry;
  return newest;
}

// Marks the call as carrying a change the user has confirmed; nothing once it has answered.
export function markChangeSent(mark: CallMark | null): void {
  const entry = mark as { sent: boolean } | null;
  if (entry === null || !calls.has(entry) || entry.sent) return;
  entry.sent = true;
  toldSent();
}

// The program asks its own question about the change the call carries: whatever the page asked before,
// the change is sent only by a yes to that question, so it is no sent change until then.
export function markChangeAsked(mark: CallMark | null): void {
  const entry = mark as { sent: boolean } | null;
  if (entry === null || !calls.has(entry) || !entry.sent) return;
  entry.sent = false;
  toldSent();
}

// Whether a confirmed change still waits for its answer.
export function sentChangeUnderWay(): boolean {
  return sentCount() > 0;
}

// Calls `listener` each time a confirmed change starts or stops waiting for its answer.
export function onSentChanges(listener: () => void): () => void {
  sentListeners.add(listener);
  return () => sentListeners.delete(listener);
}

publish();

// The reads and commands under way now.
export function inFlight(): number {
  return underWay;
}

// Whether a call started now is one of the page's background refreshes.
export function startingInBackground(): boolean {
  return background > 0;
}

// Runs `start`; the calls it starts before it first waits for anything are background refreshes. A call
// started after the first answer came (a read again after a changed snapshot) counts as usual.
export function inBackground<T>(start: () => T): T {
  background += 1;
  try {
    return start();
  } finally {
    background -= 1;
  }
}

// Counts `work` as under way until it settles, whichever way it settles.
// Runs `start`; the calls it starts before it first waits for anything carry a change the user has just
// confirmed in the page's own question (a Save under a preview, a Confirm of the page's step).
let confirming = 0;
export function sendingConfirmed<T>(start: () => T): T {
  confirming += 1;
  try {
    return start();
  } finally {
    confirming -= 1;
  }
}

export async function counted<T>(work: () => Promise<T>): Promise<T> {
  const entry = { sent: confirming > 0 };
  calls.add(entry);
  underWay += 1;
  if (entry.sent) toldSent();
  else publish();
  try {
    return await work();
  } finally {
    underWay -= 1;
    calls.delete(entry);
    if (entry.sent) toldSent();
    else publish();
  }
}
