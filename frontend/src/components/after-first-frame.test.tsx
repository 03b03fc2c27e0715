// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test, vi } from 'vitest';

import { useAfterFirstFrame } from './after-first-frame';

function Later() {
  const [after, held] = useAfterFirstFrame();
  return after ? <p id="later">later</p> : <div id="held" ref={held} />;
}

const nextFrameDrawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 20)));
// What stands once the page's script has run to its end, before any frame.
const beforeFrame = () => new Promise<void>((done) => queueMicrotask(() => queueMicrotask(done)));

afterEach(() => {
  render(null, document.body);
  delete document.documentElement.dataset['started'];
  vi.restoreAllMocks();
});

test.each([
  ['the page first draws the view, the part below the foot', false, 2 * window.innerHeight, ['held', 'later']],
  ['the page first draws the view, the part in sight', false, window.innerHeight - 1, ['later', 'later']],
  ['the view is drawn once the page has started', true, 2 * window.innerHeight, ['later', 'later']],
])('%s: what the first frame holds, and what stands a few frames later', async (_name, started, top, seen) => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ top } as DOMRect);
  if (started) document.documentElement.dataset['started'] = 'true';
  render(<Later />, document.body);
  await beforeFrame();
  const shown = [document.body.firstElementChild?.id];
  for (let frame = 0; frame < 3; frame += 1) await nextFrameDrawn();
  shown.push(document.body.firstElementChild?.id);
  expect(shown).toEqual(seen);
});

test('a view taken away before its next frame is left alone', async () => {
  vi.spyOn(HTMLElement.prototype, 'getBoundingClientRect').mockReturnValue({ top: 2 * window.innerHeight } as DOMRect);
  const errors: unknown[] = [];
  const listener = (event: ErrorEvent) => errors.push(event.error);
  window.addEventListener('error', listener);
  render(<Later />, document.body);
  render(null, document.body);
  for (let frame = 0; frame < 3; frame += 1) await nextFrameDrawn();
  window.removeEventListener('error', listener);
  expect(errors).toEqual([]);
  expect(document.body.innerHTML).toBe('');
});
