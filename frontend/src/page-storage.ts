// The page's local storage, or none where the engine refuses it (a storage switched off, or a page of
// another origin): every reader then goes on as if nothing were kept.
export function pageStorage(): Storage | null {
  try {
    return window.localStorage;
  } catch {
    return null;
  }
}
