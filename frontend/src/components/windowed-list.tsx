// A list that draws only the rows in view, and a viewport's height of rows on either side of it (once its
// first frame is drawn, or it is scrolled), so that a list of tens of thousands of rows opens and grows as
// quickly as a short one. The rows keep their place in the page's own scrolling (the nearest scrolling
// ancestor, or the window): the rows not drawn are stood in for by empty, hidden items of their height, so
// the scroll bar and the scroll position stay as they would be with every row drawn, and rows added at the
// end leave the rows in view where they are.
//
// Each drawn row says its place in the whole list (aria-posinset of aria-setsize), so that a screen reader
// tells "row 5,120 of 20,000" though only a few dozen are in the document. A row that holds the keyboard focus
// stays drawn when it is scrolled away, so that the focus is never lost to the page; tabbing on from the last
// drawn row scrolls it into view, which draws the rows after it.
//
// Rows take the height of their first drawing (measured), or the height given (fixed). Short lists, up to
// `whole` rows, are drawn whole (with `wholeAfterFirstFrame`, from the frame after their first).
import type { ComponentChildren, JSX } from 'preact';
import { useLayoutEffect, useMemo, useRef, useState } from 'preact/hooks';

export interface WindowedListProps<T> {
  items: readonly T[];
  keyOf: (item: T) => string;
  row: (item: T, index: number) => ComponentChildren;
  rowAttributes?: (item: T) => Record<string, string | undefined>;
  // A fixed row height in pixels; without one each row is measured once drawn.
  rowHeight?: number;
  // The height taken for a row not yet drawn, until rows have been measured.
  estimatedHeight?: number;
  // Lists of at most this many rows are drawn whole.
  whole?: number;
  // A list drawn whole that holds more rows than the view shows draws at first, as a longer list does, only
  // the rows in view, and every row once that frame is drawn: its first frame comes as soon as a long
  // list's, and the rows below follow before they can be scrolled to.
  wholeAfterFirstFrame?: boolean;
  list?: Omit<JSX.HTMLAttributes<HTMLUListElement>, 'children' | 'ref'>;
}

export const drawnWhole = 200;

interface View {
  top: number;
  height: number;
}

function scrollerOf(element: Element): Element | null {
  for (let at = element.parentElement; at !== null; at = at.parentElement) {
    const overflow = getComputedStyle(at).overflowY;
    if (overflow === 'auto' || overflow === 'scroll' || overflow === 'overlay') return at;
  }
  return null;
}

// The part of the list in view, in the list's own coordinates.
function viewOf(list: Element, scroller: Element | null): View {
  const listTop = list.getBoundingClientRect().top;
  if (scroller === null) return { top: -listTop, height: window.innerHeight };
  const height = scroller.clientHeight > 0 ? scroller.clientHeight : window.innerHeight;
  return { top: scroller.getBoundingClientRect().top - listTop, height };
}

// Where the rows stand: every row as high as the estimate, but for the rows measured (only rows once drawn
// are, a few dozen of a long list), each of which adds its difference from the estimate to the rows after
// it. A row's top is then found from its index alone, and placing a list costs what it measured, not its
// length.
interface Placing {
  count: number;
  estimate: number;
  // The indexes of the measured rows in the list, ascending, and the sum of their differences from the
  // estimate up to each.
  measured: number[];
  added: number[];
}

// The top of row `index` (the list's whole height for `count`).
function topOf(placing: Placing, index: number): number {
  const { measured, added } = placing;
  let low = 0;
  let high = measured.length;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (measured[middle] < index) low = middle + 1;
    else high = middle;
  }
  return index * placing.estimate + (low > 0 ? added[low - 1] : 0);
}

// The first index whose row ends below `position`.
function indexAt(placing: Placing, position: number): number {
  let low = 0;
  let high = placing.count;
  while (low < high) {
    const middle = (low + high) >> 1;
    if (topOf(placing, middle + 1) <= position) low = middle + 1;
    else high = middle;
  }
  return low;
}

// The rows not drawn between two drawn ones, or before or after them: an empty item of their height, hidden
// from screen readers. The height is set through the element's style object, as the page's content policy
// allows (no style attribute in the markup).
function Gap({ height }: { height: number }) {
  const element = useRef<HTMLLIElement>(null);
  useLayoutEffect(() => {
    element.current?.style.setProperty('height', `${height}px`);
  }, [height]);
  return <li ref={element} class="windowed-gap" aria-hidden="true" role="presentation" />;
}

export function WindowedList<T>({
  items,
  keyOf,
  row,
  rowAttributes,
  rowHeight,
  estimatedHeight = 40,
  whole = drawnWhole,
  wholeAfterFirstFrame = false,
  list,
}: WindowedListProps<T>) {
  const element = useRef<HTMLUListElement>(null);
  const scroller = useRef<Element | null>(null);
  const heights = useRef(new Map<string, number>());
  const [measured, setMeasured] = useState(0);
  const [view, setView] = useState<View>(() => ({ top: 0, height: typeof window !== 'undefined' ? window.innerHeight : 800 }));
  const [focused, setFocused] = useState<string | null>(null);
  // The first frame of a windowed list draws only the rows in view; the rows a viewport's height either
  // side, there for a scroll to find drawn, follow once that frame is drawn.
  const [aside, setAside] = useState(false);
  const windowed =
    items.length > whole || (wholeAfterFirstFrame && !aside && items.length > Math.ceil(view.height / (rowHeight ?? estimatedHeight)));

  // Where each measured row was last seen in the list, so that a list drawn again, or grown at its end,
  // finds its measured rows without looking through all of its rows; and, for the list last looked through,
  // the measured rows it does not hold.
  const seenAt = useRef(new Map<string, number>());
  const lookedThrough = useRef<{ items: readonly T[]; absent: Set<string> } | null>(null);

  const placing = useMemo((): Placing => {
    const known = heights.current;
    let estimate = rowHeight ?? estimatedHeight;
    const placed: number[] = [];
    if (windowed && rowHeight === undefined && known.size > 0) {
      let sum = 0;
      for (const height of known.values()) sum += height;
      estimate = sum / known.size;
      const absent = lookedThrough.current?.items === items ? lookedThrough.current.absent : null;
      let found = true;
      for (const key of known.keys()) {
        if (absent?.has(key)) continue;
        const at = seenAt.current.get(key);
        if (at === undefined || at >= items.length || keyOf(items[at]) !== key) {
          found = false;
          break;
        }
        placed.push(at);
      }
      // A measured row not where it was seen (the list is another one): the list is looked through once.
      if (!found) {
        placed.length = 0;
        const missing = new Set(known.keys());
        for (let index = 0; index < items.length; index += 1) {
          const key = keyOf(items[index]);
          if (!known.has(key)) continue;
          placed.push(index);
          seenAt.current.set(key, index);
          missing.delete(key);
        }
        lookedThrough.current = { items, absent: missing };
      }
      placed.sort((one, other) => one - other);
    }
    const added: number[] = [];
    let sum = 0;
    for (const index of placed) {
      sum += (known.get(keyOf(items[index])) ?? estimate) - estimate;
      added.push(sum);
    }
    return { count: items.length, estimate, measured: placed, added };
  }, [items, windowed, rowHeight, estimatedHeight, measured]);
  const top = (index: number) => topOf(placing, index);

  let first = 0;
  let last = items.length;
  if (windowed) {
    const margin = aside ? view.height : 0;
    first = indexAt(placing, Math.max(0, view.top - margin));
    last = Math.min(items.length, indexAt(placing, view.top + view.height + margin) + 1);
  }

  const follow = () => {
    const list = element.current;
    if (list === null) return;
    const next = viewOf(list, scroller.current);
    setView((shown) => (Math.abs(shown.top - next.top) < 1 && shown.height === next.height ? shown : next));
  };

  const measure = () => {
    const list = element.current;
    if (list === null || rowHeight !== undefined) return;
    let changed = false;
    for (const child of list.children) {
      const index = child.getAttribute('data-index');
      if (index === null) continue;
      const item = items[Number(index)];
      if (item === undefined) continue;
      const height = child.getBoundingClientRect().height;
      const key = keyOf(item);
      seenAt.current.set(key, Number(index));
      if (height > 0 && Math.abs((heights.current.get(key) ?? 0) - height) > 0.5) {
        heights.current.set(key, height);
        changed = true;
      }
    }
    // Only a windowed list places its rows by their heights: one drawn whole keeps them for when it grows
    // past `whole`, and needs no drawing again for them.
    if (changed && windowed) setMeasured((count) => count + 1);
  };

  useLayoutEffect(() => {
    const list = element.current;
    if (list === null || !windowed) return undefined;
    scroller.current = scrollerOf(list);
    const target: EventTarget = scroller.current ?? window;
    // A scroll before the first frame is drawn wants the rows either side at once.
    const scrolled = () => {
      setAside(true);
      follow();
    };
    const resized = () => {
      measure();
      follow();
    };
    const entered = (event: Event) => {
      const at = (event.target as Element | null)?.closest('li[data-index]');
      const item = at ? items[Number(at.getAttribute('data-index'))] : undefined;
      if (item !== undefined) setFocused(keyOf(item));
    };
    const left = (event: FocusEvent) => {
      const next = event.relatedTarget as Node | null;
      if (next === null || !list.contains(next)) setFocused(null);
    };
    target.addEventListener('scroll', scrolled, { passive: true });
    window.addEventListener('resize', resized);
    list.addEventListener('focusin', entered);
    list.addEventListener('focusout', left);
    return () => {
      target.removeEventListener('scroll', scrolled);
      window.removeEventListener('resize', resized);
      list.removeEventListener('focusin', entered);
      list.removeEventListener('focusout', left);
    };
  }, [windowed, items]);

  useLayoutEffect(() => {
    if (!windowed || aside) return undefined;
    // A task queued from a frame's callback runs once that frame was drawn.
    let timer: ReturnType<typeof setTimeout> | undefined;
    const frame = requestAnimationFrame(() => {
      timer = setTimeout(() => setAside(true));
    });
    return () => {
      cancelAnimationFrame(frame);
      if (timer !== undefined) clearTimeout(timer);
    };
  }, [windowed, aside]);

  // After each drawing: the drawn rows' heights, and where the list now stands in view. A list drawn whole
  // is measured too, so that once it grows past `whole` its rows keep their places and the scroll its own.
  useLayoutEffect(() => {
    measure();
    if (windowed) follow();
  });

  const drawn: number[] = [];
  const focusedAt = focused !== null ? seenAt.current.get(focused) : undefined;
  const focusedIndex = !windowed || focused === null
    ? -1
    : focusedAt !== undefined && focusedAt < items.length && keyOf(items[focusedAt]) === focused
      ? focusedAt
      : items.findIndex((item) => keyOf(item) === focused);
  if (focusedIndex >= 0 && focusedIndex < first) drawn.push(focusedIndex);
  for (let index = first; index < last; index += 1) drawn.push(index);
  if (focusedIndex >= last) drawn.push(focusedIndex);

  const children: ComponentChildren[] = [];
  let reached = 0;
  for (const index of drawn) {
    if (windowed && top(index) > top(reached)) {
      children.push(<Gap key={`gap-${reached}`} height={top(index) - top(reached)} />);
    }
    const item = items[index];
    children.push(
      <li key={keyOf(item)} data-index={index} aria-setsize={items.length} aria-posinset={index + 1} {...rowAttributes?.(item)}>
        {row(item, index)}
      </li>,
    );
    reached = index + 1;
  }
  if (windowed && top(items.length) > top(reached)) {
    children.push(<Gap key="gap-end" height={top(items.length) - top(reached)} />);
  }

  return (
    <ul {...list} ref={element}>
      {children}
    </ul>
  );
}
