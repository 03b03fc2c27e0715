// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { hasUnsavedWork, resetUnsavedWorkForTesting, useEditsClaim } from './unsaved-work';

const host = document.createElement('div');
let saved: () => void = () => undefined;

function Form({ open, value }: { open: boolean; value: string }) {
  saved = useEditsClaim(open, { value });
  return null;
}

afterEach(() => {
  render(null, host);
  resetUnsavedWorkForTesting();
});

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
  // Closed or gone, it holds nothing, and opened again it starts afresh.
  await draw(false, 'abcd');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'x');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'xy');
  await act(() => render(null, host));
  expect(hasUnsavedWork()).toBe(false);
});
