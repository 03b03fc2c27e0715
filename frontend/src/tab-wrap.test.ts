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

// The engine's Tab reaches a control in an open fold and passes one in a closed fold by, stopping at the
// fold's summary: the page's first and last controls are counted the same way.
test.each<[string, string, string]>([
  ['an open fold', 'inside', '<details open><summary id="fold">Details</summary><button id="inside">Copy</button>'],
  ['a closed fold', 'fold', '<details><summary id="fold">Details</summary><button id="inside">Copy</button>'],
  ['a closed fold within an open one', 'inner', '<details open><summary id="fold">Outer</summary><details><summary id="inner">Inner</summary><button>Hidden</button></details>'],
  ['a fold within a closed one', 'fold', '<details><summary id="fold">Outer</summary><details open><summary>Inner</summary><button>Hidden</button></details>'],
])('with %s last on the page, Shift+Tab from the first control goes to #%s and Tab goes round from it', (_name, last, folds) => {
  document.body.innerHTML = `<button id="first">First</button>${folds}</details>`;
  document.getElementById('first')!.focus();
  expect(tab(true).defaultPrevented).toBe(true);
  expect(document.activeElement?.id).toBe(last);
  expect(tab().defaultPrevented).toBe(true);
  expect(document.activeElement?.id).toBe('first');
});

test('an open modal question keeps Tab to itself', () => {
  document.body.innerHTML = `<button id="first">First</button><div role="dialog" aria-modal="true"><button id="cancel">Cancel</button></div>`;
  document.getElementById('cancel')!.focus();
  expect(tab().defaultPrevented).toBe(false);
});

// A Tab that a question's own trap (listening on the document) has already taken stays where the trap put
// focus: here an inline question at the end of the page goes round within itself, to its one control.
test('a Tab another handler has already taken moves nothing more', () => {
  document.body.innerHTML = `<button id="first">First</button><div role="dialog"><button id="keep">Keep</button></div>`;
  const trap = (event: KeyboardEvent) => {
    event.preventDefault();
    document.getElementById('keep')!.focus();
  };
  document.addEventListener('keydown', trap, true);
  try {
    document.getElementById('keep')!.focus();
    expect(tab().defaultPrevented).toBe(true);
    expect(document.activeElement?.id).toBe('keep');
  } finally {
    document.removeEventListener('keydown', trap, true);
  }
});
