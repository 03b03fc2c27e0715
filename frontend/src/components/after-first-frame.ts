// A part of a view that stands out of sight when the page first draws it (below the window's foot) comes a
// frame later: the page's first frame lays out, looks up faces for and draws only what the user sees, and the
// rest follows in the task after the next frame, before anyone could have scrolled to it. Where the window is
// tall enough for the part to be in sight, it is drawn before that first frame after all; drawn once the page
// has started (the view opened again), it comes at once.
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

// The page marks its root once its first drawing was made (main.tsx).
const pageStarted = () => document.documentElement.dataset['started'] === 'true';

// Whether the part is drawn, and the element to stand in its place while it is not.
export function useAfterFirstFrame(): [boolean, RefObject<HTMLDivElement>] {
  const [after, setAfter] = useState(pageStarted);
  const held = useRef<HTMLDivElement>(null);
  // Before the frame: a stand-in already within the window's height means the part is in sight.
  useLayoutEffect(() => {
    const stand = held.current;
    if (!after && stand !== null && stand.getBoundingClientRect().top < window.innerHeight) setAfter(true);
  }, []);
  useEffect(() => {
    if (after) return undefined;
    let timer: ReturnType<typeof setTimeout> | undefined;
    // Effects run once the first frame was drawn; the part comes after the frame that follows it.
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setAfter(true));
    });
    return () => {
      cancelAnimationFrame(frame);
      clearTimeout(timer);
    };
  }, []);
  return [after, held];
}
