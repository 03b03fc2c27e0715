// A part of a view that stands out of sight when the page first draws it (below the window's foot) comes a
// frame later: the page's first frame lays out, looks up faces for and draws only what the user sees, and the
// rest follows in the task after the next frame, before anyone could have scrolled to it. Where the window is
// tall enough for the part to be in sight, it is drawn before that first frame after all; drawn once the page
// has started (the view opened again), it comes at once.
import type { RefObject } from 'preact';
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

import { type KeptNode, showsKeptHome } from '../kept-home';

// The page marks its root once its first drawing was made (main.tsx).
const pageStarted = () => document.documentElement.dataset['started'] === 'true';

// The element that stands in a part's place while it is not drawn.
export const standInDrawing = (part: string): KeptNode => ['div', { 'data-after-first-frame': part }];

// A first drawing made into Home as the page last drew it (kept-home.ts) comes after a frame that showed
// that drawing, which holds the part itself, or its stand-in where the part was out of sight.
const keptWithPart = (part: string) =>
  showsKeptHome() && document.querySelector(`#root [data-after-first-frame="${part}"]`) === null;

// Whether the part is drawn, and the element to stand in its place while it is not; the stand-in is drawn as
// `standInDrawing(part)` gives it.
export function useAfterFirstFrame(part: string): [boolean, RefObject<HTMLDivElement>] {
  const [after, setAfter] = useState(() => pageStarted() || keptWithPart(part));
  const held = useRef<HTMLDivElement>(null);
  // Before the frame: a stand-in already within the window's height means the part is in sight. Over a kept
  // drawing, which the engine has drawn already, whether it was in sight is not asked again: that would make
  // the engine lay the page out here, in the first drawing, rather than once when it draws.
  useLayoutEffect(() => {
    const stand = held.current;
    if (!after && !showsKeptHome() && stand !== null && stand.getBoundingClientRect().top < window.innerHeight) {
      setAfter(true);
    }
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

// Whether `element`, standing in the scrolled area `scroller`, begins below the window's foot when the area
// is scrolled to its top.
export function belowTheFoot(element: Element, scroller: Element | null): boolean {
  return element.getBoundingClientRect().top + (scroller?.scrollTop ?? 0) >= window.innerHeight;
}
