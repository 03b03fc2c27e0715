// Where the path shown before a restart is kept for the page that the restart loads (see restart-return.ts);
// apart from it so that the page's early script can tell where the page opens without the router.
export const keptPathItem = 'norvane.restart-path';

// The path a restart left for the page to open, when it left one.
export function pathKeptForRestart(storage: Storage | null): string | null {
  try {
    return storage?.getItem(keptPathItem) ?? null;
  } catch {
    return null;
  }
}

// The path the page opens on: the one a restart left, when the page was loaded at its document's own path,
// and the address's own otherwise.
export function openingPath(pathname: string, storage: Storage | null): string {
  if (pathname !== '/' && pathname !== '/index.html') return pathname;
  const kept = pathKeptForRestart(storage);
  return kept !== null && kept.startsWith('/') && !kept.startsWith('//') ? kept : pathname;
}
