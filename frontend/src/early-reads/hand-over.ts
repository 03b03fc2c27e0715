// The page's first reads, sent by a small classic script of their own that the page loads before its module
// script: the module script is fetched, parsed and compiled whole before any of it runs, and these reads need
// none of it. The early script asks the command bridge for the start-up state and, when the page opens on
// Home, for Home's reads, and leaves what it asked for on the window; the page's own script takes the answers
// over as its first reads (see `takeOverEarlyReads` in client/call.ts), each by the first call that would send
// the same command with the same argument text, so that none goes out twice. Each answer is the bridge's own
// promise for its request, so it is matched to its request exactly as any other call's answer is.
import type { TextAnswer } from '../bridge';
import { areaOf } from '../area-of';
import { homeReadsSentEarly } from '../areas/home/reads-sent-early';
import { followStartupSettled } from '../startup-settled';

export interface EarlyRead {
  command: string;
  // The arguments' JSON text, as sent.
  args: string;
  answer: Promise<TextAnswer>;
}

export interface EarlyReads {
  // The time Home's sessions were read up to.
  at: number;
  reads: EarlyRead[];
}

declare global {
  interface Window {
    __NORVANE_EARLY_READS__?: EarlyReads;
  }
}

// The reads sent early, in the order sent: the start-up state, and Home's when the page opens on it.
export function readsSentEarly(pathname: string, at: number): { command: string; args: Record<string, unknown> }[] {
  return [{ command: 'startup_status', args: {} }, ...(areaOf(pathname) === 'home' ? homeReadsSentEarly(at) : [])];
}

// Sends the first reads and leaves them on `target` for the page's script; nothing without the bridge, where
// the page's script finds the bridge missing itself.
export function sendEarlyReads(target: Window, at = Date.now()): void {
  const road = target.__NORVANE__;
  if (road === undefined) return;
  followStartupSettled(target);
  const reads = readsSentEarly(target.location.pathname, at).map(({ command, args }): EarlyRead => {
    const text = JSON.stringify(args);
    const answer = road.invokeText(command, text);
    // A failure is the taking call's to read; one no call takes is let go unseen.
    answer.catch(() => undefined);
    return { command, args: text, answer };
  });
  target.__NORVANE_EARLY_READS__ = { at, reads };
}

// What the early script left, taken off the window so that it is taken once.
export function takeEarlyReads(target: Window): EarlyReads | null {
  const early = target.__NORVANE_EARLY_READS__ ?? null;
  delete target.__NORVANE_EARLY_READS__;
  return early;
}
