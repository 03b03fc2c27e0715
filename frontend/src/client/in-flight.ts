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

function publish(): void {
  if (typeof document !== 'undefined') document.documentElement.dataset.inFlight = String(underWay);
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
export async function counted<T>(work: () => Promise<T>): Promise<T> {
  underWay += 1;
  publish();
  try {
    return await work();
  } finally {
    underWay -= 1;
    publish();
  }
}
