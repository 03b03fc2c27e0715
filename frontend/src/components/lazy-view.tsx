// A view whose code is fetched the first time it is drawn, or before when the page fetches it ahead
// (`fetchAhead`), so that the page's first script holds only what its first view needs. Until the code is
// there the view takes no room (the page's own files come from the desktop, in a moment); from then on it
// draws at once. A fetch that failed is tried again the next time the view is drawn.
import type { ComponentType } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

export type LazyView<Props> = ComponentType<Props> & { fetchAhead: () => Promise<unknown> };

export function lazyView<Props extends object>(load: () => Promise<ComponentType<Props>>): LazyView<Props> {
  let loaded: ComponentType<Props> | null = null;
  let loading: Promise<ComponentType<Props>> | null = null;
  const fetch = () =>
    (loading ??= load().then(
      (view) => (loaded = view),
      (error: unknown) => {
        loading = null;
        throw error;
      },
    ));
  const view = function LazyView(props: Props) {
    const [, setLoaded] = useState(loaded !== null);
    // The fetch starts as soon as the view is in the document: an ordinary effect would wait for the next
    // frame first.
    useLayoutEffect(() => {
      if (loaded !== null) return undefined;
      let shown = true;
      fetch().then(
        () => {
          if (shown) setLoaded(true);
        },
        () => undefined,
      );
      return () => {
        shown = false;
      };
    }, []);
    const View = loaded;
    return View === null ? <div class="view-loading" aria-busy="true" /> : <View {...props} />;
  };
  const fetchAhead = () => (loaded !== null ? Promise.resolve() : fetch().catch(() => undefined));
  return Object.assign(view, { fetchAhead });
}

// Fetches the views' code ahead, so that opening one of them for the first time waits for neither its fetch
// nor its first run of the module: the first of `views` as soon as the page has drawn its first frame, the
// others one after another from `laterAfter` milliseconds on, each in a task of its own after the one before
// has come. A view opened meanwhile is fetched then, as it would be without this; the later ones wait, so
// that the first view opened does not share the page's time with them.
let fetchingAhead = false;

export function fetchAheadAfterFrame(views: readonly { fetchAhead: () => Promise<unknown> }[], laterAfter = 2000): void {
  if (fetchingAhead || typeof requestAnimationFrame !== 'function') return;
  fetchingAhead = true;
  const step = (at: number) => {
    if (at < views.length) void views[at].fetchAhead().then(() => setTimeout(() => step(at + 1)));
  };
  requestAnimationFrame(() =>
    setTimeout(() => {
      if (views.length > 0) void views[0].fetchAhead();
      setTimeout(() => step(1), laterAfter);
    }),
  );
}
