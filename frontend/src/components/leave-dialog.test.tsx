// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { claimUnsaved, leaveThen, resetUnsavedWorkForTesting } from '../unsaved-work';
import { LeaveDialog } from './leave-dialog';

const host = document.createElement('div');
const holder = {};

afterEach(() => {
  resetUnsavedWorkForTesting();
  render(null, host);
  host.remove();
});

const key = (name: string) =>
  act(() => {
    document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  });

test('with work unsaved, Quit asks first: the focus starts on staying, Tab goes round, Escape stays and gives the focus back', async () => {
  document.body.append(host);
  const opener = document.createElement('button');
  document.body.append(opener);
  opener.focus();
  await act(() => render(<LeaveDialog />, host));
  let quit = 0;

  // Nothing unsaved: no question.
  await act(() => leaveThen('quit', () => (quit += 1)));
  expect(quit).toBe(1);
  expect(host.querySelector('#leave-dialog')).toBeNull();

  claimUnsaved(holder, true);
  await act(() => leaveThen('quit', () => (quit += 1)));
  expect(host.querySelector('#leave-dialog')?.getAttribute('data-leaving')).toBe('quit');
  expect(host.querySelector('#leave-go')?.textContent).toBe('Quit without saving');
  expect(document.activeElement?.id).toBe('leave-stay');
  await key('Tab');
  expect(document.activeElement?.id).toBe('leave-go');
  await key('Tab');
  expect(document.activeElement?.id).toBe('leave-stay');
  await key('Escape');
  expect(host.querySelector('#leave-dialog')).toBeNull();
  expect(quit).toBe(1);
  expect(document.activeElement).toBe(opener);

  // Leaving gives the work up and goes on.
  await act(() => leaveThen('quit', () => (quit += 1)));
  await act(() => host.querySelector<HTMLButtonElement>('#leave-go')?.click());
  expect(quit).toBe(2);
  await act(() => leaveThen('quit', () => (quit += 1)));
  expect(quit).toBe(3);
  opener.remove();
});
