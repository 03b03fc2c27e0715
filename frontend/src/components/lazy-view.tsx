// A view whose code is fetched the first time it is drawn, so that the page's first script holds only what
// its first view needs. Until the code is there the view takes no room (the page's own files come from the
// desktop, in a moment); from then on it draws at once. A fetch that failed is tried again the next time the
// view is drawn.
import type { ComponentType } from 'preact';
import { useLayoutEffect, useState } from 'preact/hooks';

export function lazyView<Props extends object>(load: () => Promise<ComponentType<Props>>): ComponentType<Props> {
  let loaded: ComponentType<Props> | null = null;
  let loading: Promise<ComponentType<Props>> | null = null;
  return function LazyView(props: Props) {
    const [, setLoaded] = useState(loaded !== null);
    // The fetch starts as soon as the view is in the document: an ordinary effect would wait for the next
    // frame first.
    useLayoutEffect(() => {
      if (loaded !== null) return undefined;
      let shown = true;
      loading ??= load().then(
        (view) => (loaded = view),
        (error: unknown) => {
          loading = null;
          throw error;
        },
      );
      loading.then(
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
}
