// One read of the models area: loading, its value or its failure, read again on request. An answer that
// comes after the component went away, or after a newer read began, is dropped. A read again on request keeps
// the value shown until its answer comes, so a list changed in place stays where the user was in it; a read
// of something else (other keys), or one again after a failure, starts from loading.
import { useCallback, useEffect, useRef, useState } from 'preact/hooks';

import type { CommandFailure, Result } from '../../client/failure';
import { currentLanguage } from '../../texts';
import { readSnapshot } from '../service';

export type ReadState<T> =
  | { kind: 'loading' }
  | { kind: 'ready'; value: T }
  | { kind: 'failed'; failure: CommandFailure };

export function useRead<T>(
  read: (() => Promise<Result<T>>) | null,
  keys: readonly unknown[],
): { state: ReadState<T>; reload: () => void } {
  const [state, setState] = useState<ReadState<T>>({ kind: 'loading' });
  const latest = useRef(0);
  const [round, setRound] = useState(0);
  const lastKeys = useRef<readonly unknown[] | null>(null);
  useEffect(() => {
    const sameKeys =
      lastKeys.current !== null &&
      lastKeys.current.length === keys.length &&
      lastKeys.current.every((key, index) => Object.is(key, keys[index]));
    lastKeys.current = keys;
    if (read === null) return undefined;
    const mine = ++latest.current;
    setState((shown) => (sameKeys && shown.kind === 'ready' ? shown : { kind: 'loading' }));
    // A read that met a change in progress is read again quietly before its failure is shown.
    void readSnapshot(read).then((answer) => {
      if (mine !== latest.current) return;
      setState(answer.ok ? { kind: 'ready', value: answer.value } : { kind: 'failed', failure: answer.failure });
    });
    return () => {
      if (latest.current === mine) latest.current += 1;
    };
  }, [...keys, round]);
  const reload = useCallback(() => setRound((value) => value + 1), []);
  return { state, reload };
}

// The language commands are given: the page's own.
export function pageLanguage(): 'en' | 'zh' {
  return currentLanguage();
}

// A fresh identifier for a check or a save's idempotency key.
export function freshId(prefix: string): string {
  const random =
    typeof crypto !== 'undefined' && typeof crypto.randomUUID === 'function'
      ? crypto.randomUUID()
      : `${Date.now().toString(16)}-${Math.random().toString(16).slice(2)}`;
  return `${prefix}-${random}`;
}
