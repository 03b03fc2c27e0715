// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import type { UpdateView } from '../../client/settings';
import { type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import { updatePollInterval } from './rules';
import { UpdatesSection } from './updates';

const updatesView = (phase: UpdateView['phase'], downloaded = 0): UpdateView => ({
  current_version: '1.0.0',
  phase,
  available: { version: '1.1.0', notes: { en: 'Faster <b>start</b>', zh: '启动更快' }, architecture: 'x86_64',
    distribution: 'deb', filename: 'norvane.deb', sha256: 'a', size: 1000 },
  downloaded_bytes: downloaded,
  active_calls: 0,
  active_tasks: 0,
  error: null,
  can_install: true,
  package_ready: phase === 'ready',
  recovery: null,
});

let updatesRoad: ScriptedBridge | null = null;
let updatesHost: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  updatesHost = document.createElement('div');
  document.body.append(updatesHost);
});

afterEach(() => {
  render(null, updatesHost);
  updatesHost.remove();
  updatesRoad?.remove();
  vi.useRealTimers();
});

test('a busy phase is read every 500 ms, one read at a time, until it settles', async () => {
  const phases: UpdateView[] = [updatesView('downloading', 100), updatesView('downloading', 600), updatesView('verifying', 1000),
    updatesView('ready')];
  updatesRoad = installScriptedBridge((command) => {
    if (command !== 'update_status') return answered(null);
    const next = phases.shift() ?? updatesView('ready');
    // Slower than the interval: the next read waits for this one.
    return new Promise((resolve) => setTimeout(() => resolve(answered(next)), updatePollInterval + 200));
  });
  await act(() => render(<UpdatesSection />, updatesHost));
  for (let step = 0; step < 12; step += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(updatePollInterval);
    });
  }
  const reads = updatesRoad.calls.filter((entry) => entry.command === 'update_status').length;
  expect(reads).toBe(4);
  expect(updatesRoad.mostOutstanding.get('update_status')).toBe(1);
  const section = updatesHost.querySelector('#updates');
  expect(section?.getAttribute('data-phase')).toBe('ready');
  expect(updatesHost.querySelector('#update-install')).not.toBeNull();
  expect(updatesHost.querySelector('#update-cancel')).toBeNull();
  // Release notes are plain text in the page's language.
  expect(updatesHost.querySelector('#release-notes')?.textContent).toBe('Faster <b>start</b>');
  expect(updatesHost.querySelector('#release-notes b')).toBeNull();
});
