// A restart of Norvane loads the page afresh at its document's own path, which shows Home. The path shown
// before the restart is kept, and the page that starts next opens it again, once. A restart that was refused
// answers the page, which then forgets the path, so a later start opens Home as usual.

import { openAt } from './router';

const keptPathItem = 'norvane.restart-path';

function storage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}

// Keeps the path shown now, for the page that a restart about to be asked for will load.
export function keepPathForRestart(): void {
  try {
    storage()?.setItem(keptPathItem, window.location.pathname);
  } catch {
    // A page that cannot keep it opens Home after the restart.
  }
}

// The restart was answered, so it did not happen: the kept path is not wanted.
export function forgetPathForRestart(): void {
  try {
    storage()?.removeItem(keptPathItem);
  } catch {
    // Nothing was kept.
  }
}

// At start: a path kept before a restart is taken (it opens once) and shown, unless the page was given an
// address of its own to open.
export function returnAfterRestart(): void {
  let kept: string | null = null;
  try {
    kept = storage()?.getItem(keptPathItem) ?? null;
  } catch {
    return;
  }
  forgetPathForRestart();
  if (kept === null || !kept.startsWith('/') || kept.startsWith('//')) return;
  const current = window.location.pathname;
  if (current !== '/' && current !== '/index.html') return;
  openAt(kept);
}
