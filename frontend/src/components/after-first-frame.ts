// A part of a view that stands out of sight when the page first draws it (below the window's foot at the
// window's first size) comes a frame later: the page's first frame lays out, looks up faces for and draws
// only what the user sees, and the rest follows in the task after the next frame, before anyone could have
// scrolled to it. Drawn once the page has started (the view opened again, the window perhaps made taller
// meanwhile), the part comes at once.
import { useEffect, useState } from 'preact/hooks';

// The page marks its root once its first drawing was made (main.tsx).
const pageStarted = () => document.documentElement.dataset['started'] === 'true';

export function useAfterFirstFrame(): boolean {
  const [after, setAfter] = useState(pageStarted);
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
  return after;
}
