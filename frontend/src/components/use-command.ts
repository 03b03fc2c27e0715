// A view filled by one read command: loading, its answer, or its failure, read again on demand.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

import type { Result } from '../client/failure';

export type CommandView<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

export function useCommandView<T>(read: () => Promise<Result<T>>, deps: readonly unknown[] = []) {
  const [view, setView] = useState<CommandView<T>>({ status: 'loading' });
  const alive = useRef(true);
  const latest = useRef(0);
  const load = async () => {
    latest.current += 1;
    const mine = latest.current;
    const answer = await read();
    if (!alive.current || mine !== latest.current) return;
    setView(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };
  // Asked for as soon as the view is in the document, not after the browser drew it first.
  useLayoutEffect(() => {
    alive.current = true;
    void load();
    return () => {
      alive.current = false;
    };
  }, deps);
  return { view, setView, reload: load };
}
