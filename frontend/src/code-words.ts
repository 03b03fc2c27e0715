// The failure codes' words are the largest part of the page's texts, and the first drawing rarely shows one:
// they come in a script of their own, fetched once the first drawing is on screen, or at once when something
// needs them sooner. A view that tells a failure or a code before they came waits for them (useCodeWords).
import { useEffect, useState } from 'preact/hooks';

import type { CodeWordTables } from './failure-codes';

let loaded: CodeWordTables | null = null;
let loading: Promise<CodeWordTables> | null = null;

// Fetches the words once; a fetch that failed is tried again by the next one who asks.
export function loadCodeWords(): Promise<CodeWordTables> {
  loading ??= import('./failure-codes').then(
    (module) => (loaded = module.codeWordTables()),
    (failure: unknown) => {
      loading = null;
      throw failure;
    },
  );
  return loading;
}

// The words once they came; null before.
export function loadedCodeWords(): CodeWordTables | null {
  return loaded;
}

// Whether the words are there; a view that needs them (`needed`) before they came asks for them, and is drawn
// again once they are.
export function useCodeWords(needed = true): boolean {
  const [came, setCame] = useState(loaded !== null);
  useEffect(() => {
    if (!needed || came) return;
    if (loaded !== null) {
      setCame(true);
      return;
    }
    let waiting = true;
    loadCodeWords().then(
      () => {
        if (waiting) setCame(true);
      },
      () => {},
    );
    return () => {
      waiting = false;
    };
  }, [needed, came]);
  return loaded !== null;
}
