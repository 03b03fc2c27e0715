// Keeps the page where the user left it while a part of it is read again. A re-read that shows "Loading…"
// for a moment makes the page shorter; the engine then pulls the scroll position up to the new bottom, and
// once the content is back the user would be left far above what they were working on. The position the user
// (or the page itself, moving focus) chose is remembered; a pull caused only by the page growing shorter is
// undone as soon as the page is long enough again. Any input of the user's own takes the position as it is.
import { type RefObject } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

export interface Scroller {
  scrollTop: number;
  readonly scrollHeight: number;
  readonly clientHeight: number;
}

export class ScrollHold {
  private wanted = 0;

  constructor(private readonly scroller: Scroller) {}

  private bottom(): number {
    return Math.max(0, this.scroller.scrollHeight - this.scroller.clientHeight);
  }

  // A scroll happened: a position at the bottom, above the one wanted, is the engine's pull, not a choice.
  scrolled(): void {
    const top = this.scroller.scrollTop;
    if (top < this.wanted && top >= this.bottom() - 1) return;
    this.wanted = top;
  }

  // The user pressed, wheeled or typed: where the page stands now is where they want it.
  userInput(): void {
    this.wanted = this.scroller.scrollTop;
  }

  // Another page is shown, from its top.
  moved(): void {
    this.wanted = 0;
  }

  // The content changed: go back down to the wanted position once the page reaches it again. While the top
  // is wanted nothing can be undone, and the position is not read: reading it makes the engine lay the page
  // out at once, on every change of the page, rather than once when it draws.
  contentChanged(): void {
    if (this.wanted <= 0) return;
    if (this.scroller.scrollTop < this.wanted && this.bottom() >= this.wanted) this.scroller.scrollTop = this.wanted;
  }
}

export function useScrollHold(scroller: RefObject<HTMLElement>, pathname: string): void {
  const hold = useRef<ScrollHold | null>(null);
  useEffect(() => {
    hold.current?.moved();
  }, [pathname]);
  useEffect(() => {
    const element = scroller.current;
    if (!element) return undefined;
    const held = new ScrollHold(element);
    hold.current = held;
    const scrolled = () => held.scrolled();
    const input = () => held.userInput();
    const inputs = ['wheel', 'pointerdown', 'keydown', 'touchstart'] as const;
    element.addEventListener('scroll', scrolled, { passive: true });
    for (const name of inputs) element.addEventListener(name, input, { passive: true, capture: true });
    const observer = typeof MutationObserver === 'undefined' ? null : new MutationObserver(() => held.contentChanged());
    observer?.observe(element, { childList: true, subtree: true, characterData: true });
    return () => {
      element.removeEventListener('scroll', scrolled);
      for (const name of inputs) element.removeEventListener(name, input, { capture: true });
      observer?.disconnect();
    };
  }, []);
}
