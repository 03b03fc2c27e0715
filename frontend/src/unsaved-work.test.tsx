// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import type { TextAnswer } from './bridge';
import { call } from './client/call';
import { markChangeSent, newestCall, sendingConfirmed } from './client/in-flight';
import { hasUnsavedWork, leaveThen, resetUnsavedWorkForTesting, useEditsClaim } from './unsaved-work';

const host = document.createElement('div');
let saved: () => void = () => undefined;

function Form({ open, value }: { open: boolean; value: string }) {
  saved = useEditsClaim(open, { value });
  return null;
}

afterEach(() => {
  render(null, host);
  resetUnsavedWorkForTesting();
  delete window.__NORVANE__;
});

// A command road that holds every answer until the test gives it.
function heldRoad() {
  const held: ((text: TextAnswer) => void)[] = [];
  window.__NORVANE__ = {
    invoke: () => Promise.reject(new Error('unused')),
    emit: () => undefined,
    invokeText: () => new Promise<TextAnswer>((answer) => held.push(answer)),
  };
  return held;
}

const draw = (open: boolean, value: string) => act(() => render(<Form open={open} value={value} />, host));

test('a form holds edits while it is open and differs from what it opened with or last saved', async () => {
  // Typing in a closed form is nothing to keep; opening it is not an edit.
  await draw(false, 'a');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'a');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'ab');
  expect(hasUnsavedWork()).toBe(true);
  // Typed back to what it opened with: unchanged.
  await draw(true, 'a');
  expect(hasUnsavedWork()).toBe(false);
  // Saved, it starts again from what was saved.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(true);
  await act(() => saved());
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abcd');
  expect(hasUnsavedWork()).toBe(true);
  // Typed back to what was saved: unchanged, though it differs from what the form opened with.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abcd');
  // Closed or gone, it holds nothing, and opened again it starts afresh.
  await draw(false, 'abcd');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'x');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'xy');
  await act(() => render(null, host));
  expect(hasUnsavedWork()).toBe(false);
});

// How a change leaves the page's hands: a yes to the program's question while its command is out, or a
// Save in the page's own step that sends it.
test.each([
  ['the program asks', () => {
    const out = call('save_change');
    markChangeSent(newestCall());
    return out;
  }],
  ['the page asked', () => sendingConfirmed(() => call('save_change'))],
])('a change sent once %s is no unsaved work while it waits, and typing on or a refusal makes it so again', async (_how, send) => {
  const held = heldRoad();
  await draw(true, 'a');
  await draw(true, 'ab');
  const waiting = send();
  expect(hasUnsavedWork()).toBe(false);
  let left = false;
  leaveThen('quit', () => {
    left = true;
  });
  expect(left).toBe(true);
  // Typed on while it waits: that is new work.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(true);
  await draw(true, 'ab');
  expect(hasUnsavedWork()).toBe(false);
  // Refused: the form still differs from what it opened with, and that is unsaved again.
  held[0]!({ ok: false, text: '{"source":"native","code":"REVISION_CONFLICT"}' });
  await waiting;
  expect(hasUnsavedWork()).toBe(true);
});

test('a read under way when nothing was confirmed leaves the edits unsaved', async () => {
  const held = heldRoad();
  await draw(true, 'a');
  await draw(true, 'ab');
  const reading = call('read_something');
  expect(hasUnsavedWork()).toBe(true);
  held[0]!({ ok: true, text: 'null' });
  await reading;
  expect(hasUnsavedWork()).toBe(true);
});
