// A restart of Norvane loads the page afresh at its document's own path, which shows Home. The path shown
// before the restart is kept, and the page that starts next opens it again, once. A restart that was refused
// answers the page, which then forgets the path, so a later start opens Home as usual.

import { keptPathItem, openingPath } from './restart-path';
import { openAt } from './router';
import { pageStorage } from './page-storage';

const keptNoteItem = 'norvane.restart-note';

// Keeps the path shown now, for the page that a restart about to be asked for will load; `note` names what
// the restart applies, for the page after it to say what was done.
export function keepPathForRestart(note?: string): void {
  try {
    pageStorage()?.setItem(keptPathItem, window.location.pathname);
    if (note !== undefined) pageStorage()?.setItem(keptNoteItem, note);
    else pageStorage()?.removeItem(keptNoteItem);
  } catch {
    // A page that cannot keep it opens Home after the restart.
  }
}

function forget(item: string): void {
  try {
    pageStorage()?.removeItem(item);
  } catch {
    // Nothing was kept.
  }
}

// The restart was answered, so it did not happen: the kept path and note are not wanted.
export function forgetPathForRestart(): void {
  forget(keptPathItem);
  forget(keptNoteItem);
}

// What the restart that loaded this page applied, as its asker named it; taken once.
export function takeRestartNote(): string | null {
  let note: string | null = null;
  try {
    note = pageStorage()?.getItem(keptNoteItem) ?? null;
  } catch {
    return null;
  }
  forget(keptNoteItem);
  return note;
}

// At start: a path kept before a restart is taken (it opens once) and shown, unless the page was given an
// address of its own to open.
export function returnAfterRestart(): void {
  const current = window.location.pathname;
  const path = openingPath(current, pageStorage());
  forget(keptPathItem);
  if (path !== current) openAt(path);
}
