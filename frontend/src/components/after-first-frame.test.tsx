// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import { useAfterFirstFrame } from './after-first-frame';

function Later() {
  return useAfterFirstFrame() ? <p id="later">later</p> : <div id="held" />;
}

const nextFrameDrawn = () => new Promise((done) => requestAnimationFrame(() => setTimeout(done, 20)));

afterEach(() => {
  render(null, document.body);
  delete document.documentElement.dataset['started'];
});

test.each([
  ['the page first draws the view', false, ['held', 'later']],
  ['the view is drawn once the page has started', true, ['later', 'later']],
])('%s: what the drawing holds, and what stands a few frames later', async (_name, started, seen) => {
  if (started) document.documentElement.dataset['started'] = 'true';
  render(<Later />, document.body);
  const shown = [document.body.firstElementChild?.id];
  for (let frame = 0; frame < 3; frame += 1) await nextFrameDrawn();
  shown.push(document.body.firstElementChild?.id);
  expect(shown).toEqual(seen);
});

test('a view taken away before its next frame is left alone', async () => {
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
