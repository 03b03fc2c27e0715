// The desktop's word that the local service's start has ended, ready or failed, which it sends the moment the
// start ends: a page that read the start-up state while the service still started reads it again at once,
// rather than at its next look a second later. The first of the page's scripts follows it before it sends
// its first read, so that a word that comes between that read's answer and the page's drawing is not lost.
export const startupSettledEvent = 'norvane-startup-settled';

declare global {
  interface Window {
    __NORVANE_STARTUP_SETTLED__?: boolean;
  }
}

// Follows the word from now on, once per page.
export function followStartupSettled(target: Window): void {
  if (target.__NORVANE_STARTUP_SETTLED__ !== undefined) return;
  target.__NORVANE_STARTUP_SETTLED__ = false;
  target.addEventListener(startupSettledEvent, () => {
    target.__NORVANE_STARTUP_SETTLED__ = true;
  });
}

// Whether the word came since the page began to follow it.
export function startupSettledHeard(target: Window): boolean {
  return target.__NORVANE_STARTUP_SETTLED__ === true;
}
