// @vitest-environment happy-dom
import { beforeAll, expect, test } from 'vitest';

import { keepTabInPage } from './tab-wrap';

beforeAll(() => keepTabInPage(document));

function tab(shiftKey = false): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Tab', shiftKey, bubbles: true, cancelable: true });
  (document.activeElement ?? document.body).dispatchEvent(event);
  return event;
}

const page = `<header><button id="quit">Quit</button></header>
  <main><a id="back" href="/sessions">All sessions</a><details><summary id="fold">Details</summary><button id="inside">Copy</button></details>
  <button id="clear">Clear session…</button><button id="off" disabled>Later</button><div hidden><button id="gone">Gone</button></div></main>`;

test.each<[string, string, boolean, string | null]>([
  ['Tab from the last control shown goes round to the first', 'clear', false, 'quit'],
  ['Shift+Tab from the first goes round to the last', 'quit', true, 'clear'],
  ['Tab from a control in the middle is left to the engine', 'back', false, null],
  ['Shift+Tab from the last control is left to the engine', 'clear', true, null],
])('%s', (_name, from, shiftKey, to) => {
  document.body.innerHTML = page;
  document.getElementById(from)!.focus();
  const event = tab(shiftKey);
  expect(event.defaultPrevented).toBe(to !== null);
  expect(document.activeElement?.id).toBe(to ?? from);
});

test('a control in an open fold counts; an open modal question keeps Tab to itself', () => {
  document.body.innerHTML = `<button id="first">First</button><details open><summary>Details</summary><button id="inside">Copy</button></details>`;
  document.getElementById('inside')!.focus();
  tab();
  expect(document.activeElement?.id).toBe('first');

  document.body.innerHTML = `<button id="first">First</button><div role="dialog" aria-modal="true"><button id="cancel">Cancel</button></div>`;
  document.getElementById('cancel')!.focus();
  expect(tab().defaultPrevented).toBe(false);
});
