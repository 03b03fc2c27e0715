// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { call } from '../client/call';
import { sendingConfirmed } from '../client/in-flight';
import { claimUnsaved, leaveThen, resetUnsavedWorkForTesting, sentWaitLimit } from '../unsaved-work';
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

test.each([
  ['en', 'The change to the plan Walk plan has not been answered by the local service yet.', 'Quit anyway', 'Wait for the answer'],
  ['zh', '对方案 Walk plan 的更改尚未得到本地服务的答复。', '仍然退出', '等待答复'],
] as const)('in %s, Quit while a confirmed change waits names it, says it may be lost, and can wait with its progress', async (language, message, quitLabel, waitLabel) => {
  document.documentElement.lang = language;
  document.body.append(host);
  window.__NORVANE__ = {
    invoke: () => Promise.reject(new Error('unused')),
    emit: () => undefined,
    invokeText: () => new Promise(() => undefined),
  };
  try {
    await act(() => render(<LeaveDialog />, host));
    claimUnsaved(holder, true, 'a', { text: 'work_plan', name: 'Walk plan' });
    void sendingConfirmed(() => call('save_change'));
    let quit = 0;
    await act(() => leaveThen('quit', () => (quit += 1)));
    const dialog = host.querySelector('#leave-dialog');
    expect(dialog?.getAttribute('data-kind')).toBe('sent');
    expect(host.querySelector('#leave-message')?.textContent).toBe(message);
    expect(host.querySelector('#leave-message [data-supplied]')?.textContent).toBe('Walk plan');
    expect(host.querySelector('#leave-lost')).not.toBeNull();
    expect(host.querySelector('#leave-go')?.textContent).toBe(quitLabel);
    expect(host.querySelector('#leave-wait')?.textContent).toBe(waitLabel);
    expect(document.activeElement?.id).toBe('leave-wait');
    // Waiting shows how long it has waited of its limit, and keeps Cancel and Quit anyway.
    await act(() => host.querySelector<HTMLButtonElement>('#leave-wait')?.click());
    expect(dialog?.getAttribute('data-waiting')).toBe('waiting');
    expect(host.querySelector('#leave-progress')?.getAttribute('max')).toBe(String(sentWaitLimit));
    expect(host.querySelector('#leave-wait')).toBeNull();
    expect(host.querySelector('#leave-lost')).toBeNull();
    expect(document.activeElement?.id).toBe('leave-stay');
    await act(() => host.querySelector<HTMLButtonElement>('#leave-go')?.click());
    expect(quit).toBe(1);
    expect(host.querySelector('#leave-dialog')).toBeNull();
  } finally {
    document.documentElement.lang = 'en';
    delete window.__NORVANE__;
  }
});
