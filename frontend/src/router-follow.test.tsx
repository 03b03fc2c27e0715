// @vitest-environment happy-dom
import { render } from 'preact';
import { useEffect, useRef } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { expect, test } from 'vitest';

import { navigate, usePathname, useTopOnMove } from './router';

function ShownPath() {
  return <p id="shown-path">{usePathname()}</p>;
}

// Drawn after the components before it, its effect runs after theirs: once it has run, so have they.
function AfterEffects({ ran }: { ran: () => void }) {
  useEffect(ran, []);
  return null;
}

test('a move made before the page starts following the path is still shown', async () => {
  window.history.replaceState(null, '', '/models');
  const host = document.createElement('div');
  document.body.append(host);
  // Drawn, but its effects (which add the listeners) not yet run: the move happens in between.
  let effectsRan: () => void = () => undefined;
  const ran = new Promise<void>((resolve) => {
    effectsRan = resolve;
  });
  render(
    <>
      <ShownPath />
      <AfterEffects ran={effectsRan} />
    </>,
    host,
  );
  navigate('/models/subscriptions');
  // The effects run after the next frame; then the page draws again.
  await ran;
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  expect(host.querySelector('#shown-path')?.textContent).toBe('/models/subscriptions');
  act(() => render(null, host));
  host.remove();
});

test('a move back while an editor holds unsaved work keeps the editor and asks; leaving then goes back', async () => {
  const { answerLeaveQuestion, claimUnsaved, currentLeaveQuestion } = await import('./unsaved-work');
  const host = document.createElement('div');
  document.body.append(host);
  navigate('/routing');
  navigate('/routing/plan/main');
  await act(async () => render(<ShownPath />, host));
  const editor = {};
  claimUnsaved(editor, true);
  // The history's Back: the address has changed before the page hears of it.
  const back = () =>
    act(() => {
      window.history.replaceState(null, '', '/routing');
      window.dispatchEvent(new PopStateEvent('popstate'));
    });
  back();
  expect(window.location.pathname).toBe('/routing/plan/main');
  expect(host.querySelector('#shown-path')?.textContent).toBe('/routing/plan/main');
  expect(currentLeaveQuestion()?.leaving).toBe('move');
  // Keep editing: nothing moves.
  act(() => answerLeaveQuestion(false));
  expect(window.location.pathname).toBe('/routing/plan/main');
  // Asked again, and left this time: the page goes where the history went, and the work is given up.
  back();
  act(() => answerLeaveQuestion(true));
  expect(window.location.pathname).toBe('/routing');
  expect(host.querySelector('#shown-path')?.textContent).toBe('/routing');
  // With nothing unsaved, Back moves at once.
  navigate('/models');
  back();
  expect(currentLeaveQuestion()).toBeNull();
  expect(host.querySelector('#shown-path')?.textContent).toBe('/routing');
  act(() => render(null, host));
  host.remove();
});

test('a move to another page shows it from its top', async () => {
  function Pages() {
    const pathname = usePathname();
    const scroller = useRef<HTMLElement>(null);
    useTopOnMove(scroller, pathname);
    return <main ref={scroller} id="pages">{pathname}</main>;
  }
  navigate('/models/sources');
  const host = document.createElement('div');
  document.body.append(host);
  await act(async () => render(<Pages />, host));
  const pages = host.querySelector('#pages') as HTMLElement;
  pages.scrollTop = 600;
  expect(pages.scrollTop).toBe(600);
  await act(async () => navigate('/settings'));
  expect(pages.textContent).toBe('/settings');
  expect(pages.scrollTop).toBe(0);
  act(() => render(null, host));
  host.remove();
});
