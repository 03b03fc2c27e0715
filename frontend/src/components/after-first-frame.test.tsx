// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test, vi } from 'vitest';

import { useAfterFirstFrame } from './after-first-frame';

function Later() {
  const [after, held] = useAfterFirstFrame('part');
  return after ? <p id="later">later</p> : <div id="held" ref={held} data-after-first-frame="part" />;
}

// The page's root, as index.html has it; `kept` marks it as showing a drawing kept from the last start.
function pageRoot(kept: 'none' | 'with the part' | 'with its stand-in'): HTMLElement {
  const root = document.createElement('div');
  root.id = 'root';
  document.body.append(root);
  if (kept === 'none') return root;
  root.dataset['kept'] = 'shown';
  if (kept === 'with the part') root.innerHTML = '<p id="later">later</p>';
  else root.innerHTML = '<div id="held" data-after-first-frame="part"></div>';
  return root;
}

const nextFrameDrawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 20)));
// What stands once the page's script has run to its end, before any frame.
const beforeFrame = () => new Promise<void>((done) => queueMicrotask(() => queueMicrotask(done)));

afterEach(() => {
  document.body.replaceChildren();
  delete document.documentElement.dataset['started'];
  vi.restoreAllMocks();
});

test.each<[string, boolean, 'none' | 'with the part' | 'with its stand-in', number, string[], boolean]>([
  ['the page first draws the view, the part below the foot', false, 'none', 2 * window.innerHeight, ['held', 'later'], true],
  ['the page first draws the view, the part in sight', false, 'none', window.innerHeight - 1, ['later', 'later'], true],
  ['the view is drawn once the page has started', true, 'none', 2 * window.innerHeight, ['later', 'later'], false],
  // Over a kept drawing the first drawing draws what the drawing shows, without laying the page out.
  ['the first drawing is made over a kept drawing with the part', false, 'with the part', window.innerHeight - 1, ['later', 'later'], false],
  ['the first drawing is made over a kept drawing with its stand-in', false, 'with its stand-in', window.innerHeight - 1, ['held', 'later'], false],
])('%s: what the first frame holds, and what stands a few frames later', async (_name, started, kept, top, seen, measured) => {
  const measure = vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ top } as DOMRect);
  if (started) document.documentElement.dataset['started'] = 'true';
  const root = pageRoot(kept);
  render(<Later />, root);
  delete root.dataset['kept'];
  await beforeFrame();
  const shown = [root.firstElementChild?.id];
  for (let frame = 0; frame < 3; frame += 1) await nextFrameDrawn();
  shown.push(root.firstElementChild?.id);
  expect(shown).toEqual(seen);
  expect(root.children.length).toBe(1);
  expect(measure.mock.calls.length > 0).toBe(measured);
});

test('a view taken away before its next frame is left alone', async () => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ top: 2 * window.innerHeight } as DOMRect);
  const errors: unknown[] = [];
  const listener = (event: ErrorEvent) => errors.push(event.error);
  window.addEventListener('error', listener);
  const root = pageRoot('none');
  render(<Later />, root);
  render(null, root);
  for (let frame = 0; frame < 3; frame += 1) await nextFrameDrawn();
  window.removeEventListener('error', listener);
  expect(errors).toEqual([]);
  expect(root.innerHTML).toBe('');
});
