// A view filled by one read command: loading, its answer, or its failure, read again on demand, and read
// again by itself when the local service answers after it failed for want of the service.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

import type { Result } from '../client/failure';
import { failedForWantOfService, noteFailure, onServiceHealth, restartRequiredCode } from '../client/service-health';

export type CommandView<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

// What a card shows in place of a value it read before the service stopped: the value may no longer hold.
export const serviceStoppedFailure = { source: 'native', code: restartRequiredCode } as const;

// A view that follows the service's health: once the service has stopped, a value read before no longer
// shows as current (unless the read is the desktop's own, `local`, which still answers); once the service
// answers again, a read that failed for want of it is read again. A failure shown for want of the service is
// noted again as it is shown, so that a snapshot that answered in between still counts as the service's return.
export function useFollowedView<T>(reload: () => void, local = false, initial?: CommandView<T>) {
  const [view, setView] = useState<CommandView<T>>(() => initial ?? { status: 'loading' });
  const shown = useRef(view);
  const again = useRef(reload);
  again.current = reload;
  const show = (next: CommandView<T>) => {
    shown.current = next;
    setView(next);
    if (next.status === 'failed') noteFailure(next.failure);
  };
  useEffect(
    () =>
      onServiceHealth(({ outage, back }) => {
        const current = shown.current;
        if (outage === 'stopped' && !local && current.status === 'ready') show({ status: 'failed', failure: serviceStoppedFailure });
        if (back && current.status === 'failed' && failedForWantOfService(current.failure)) again.current();
      }),
    [],
  );
  return [view, show] as const;
}

export function useCommandView<T>(read: () => Promise<Result<T>>, deps: readonly unknown[] = [], local = false) {
  const [view, setView] = useFollowedView<T>(() => void load(), local);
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
