// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { StartupSection } from './areas/startup';
import { type ScriptedBridge, answered, installScriptedBridge, refused } from './components/scripted-bridge';
import { returnAfterRestart } from './restart-return';
import { eventually } from './testing/eventually';

const keptItem = 'norvane.restart-path';
let road: ScriptedBridge | null = null;

afterEach(() => {
  render(null, document.body);
  road?.remove();
  road = null;
  window.localStorage.clear();
  window.history.replaceState(null, '', '/');
});

test.each([
  ['a path kept before a restart opens at the document\'s own path', '/models/sources', '/', '/models/sources'],
  ['the same through the document\'s file name', '/settings', '/index.html', '/settings'],
  ['an address the page was given wins over a kept path', '/models/sources', '/agents', '/agents'],
  ['a normal start opens where it was given', null, '/', '/'],
  ['a kept path that leaves the page is not followed', '//elsewhere.example/x', '/', '/'],
])('%s', (_case, kept, start, shownAfter) => {
  if (kept !== null) window.localStorage.setItem(keptItem, kept);
  window.history.replaceState(null, '', start);
  returnAfterRestart();
  expect(window.location.pathname).toBe(shownAfter);
  // It opens once: the next start is a normal one.
  expect(window.localStorage.getItem(keptItem)).toBeNull();
  window.history.replaceState(null, '', '/');
  returnAfterRestart();
  expect(window.location.pathname).toBe('/');
});

test('a restart keeps the page\'s path while it is asked for, and a refused one forgets it', async () => {
  window.history.replaceState(null, '', '/settings/general');
  let keptWhileAsked: string | null = null;
  road = installScriptedBridge((command) => {
    if (command !== 'restart_desktop') return answered(null);
    keptWhileAsked = window.localStorage.getItem(keptItem);
    return refused('WINDOW_DENIED');
  });
  const failedStart = { state: 'failed', code: 'GATEWAY_LISTENER_CONFIG_UNAVAILABLE', advice: 'free_disk_space', recovery_available: true };
  await act(() => render(<StartupSection view={{ status: 'ready', value: failedStart }} />, document.body));
  await act(() => document.querySelector<HTMLButtonElement>('#startup-restart')?.click());
  await eventually(() => expect(document.querySelector('#startup .failure')).not.toBeNull());
  expect(keptWhileAsked).toBe('/settings/general');
  expect(window.localStorage.getItem(keptItem)).toBeNull();
});
