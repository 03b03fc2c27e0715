// An action that runs one at a time: a second press or Enter while the first is under way does nothing,
// even in the moment before the page has drawn its button disabled.
import { useRef } from 'preact/hooks';

export function useOneAtATime(): <T>(work: () => Promise<T>) => Promise<T | undefined> {
  const running = useRef(false);
  return async (work) => {
    if (running.current) return undefined;
    running.current = true;
    try {
      return await work();
    } finally {
      running.current = false;
    }
  };
}
