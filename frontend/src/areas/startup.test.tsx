// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge, refused } from '../components/scripted-bridge';
import { followStartupSettled, startupSettledEvent } from '../startup-settled';
import { shown } from '../testing/shown';
import { StartupSection, type StartupView, readStartup, startupPollInterval, useStartup } from './startup';

let road: ScriptedBridge | null = null;
let host: HTMLElement;

beforeEach(() => {
  vi.useFakeTimers();
  host = document.createElement('div');
  document.body.append(host);
});

afterEach(() => {
  render(null, host);
  host.remove();
  road?.remove();
  vi.useRealTimers();
});

function StartupState({ first }: { first?: StartupView }) {
  const view = useStartup(first);
  return <p id="state">{view.status === 'ready' ? String(view.value.state) : view.status}</p>;
}

// The daemon answers "starting" `starting` times, then "ready".
function scriptStartup(starting: number): ScriptedBridge {
  let left = starting;
  return installScriptedBridge((command) => {
    if (command !== 'startup_status') return answered(null);
    left -= 1;
    return answered({ state: left >= 0 ? 'starting' : 'ready' });
  });
}

const reads = () => road?.calls.filter((call) => call.command === 'startup_status').length;

async function drawAndWait(first: StartupView | undefined, seconds: number) {
  await act(() => render(<StartupState first={first} />, host));
  for (let second = 0; second < seconds; second += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(startupPollInterval);
    });
  }
}

test.each([
  // Without a first read, the state is read at once and every second while the service starts.
  { name: 'no first read', starting: 2, first: false, expected: 3 },
  // A settled first read is the last: nothing is read again.
  { name: 'a settled first read', starting: 0, first: true, expected: 1 },
  // A first read that saw the start: the next read follows a second later, and the reads end once settled.
  { name: 'a first read while starting', starting: 2, first: true, expected: 3 },
])('$name', async ({ starting, first, expected }) => {
  road = scriptStartup(starting);
  const firstView = first ? await readStartup() : undefined;
  await drawAndWait(firstView, 5);
  expect(reads()).toBe(expected);
  expect(host.querySelector('#state')?.textContent).toBe('ready');
});

// The desktop's word that the start has ended: the state is read again at once, not at the next look.
test.each([
  { name: 'the word comes while the page shows the start', before: false },
  { name: 'the word came between the first read and the drawing', before: true },
])('$name', async ({ before }) => {
  road = scriptStartup(1);
  followStartupSettled(window);
  const first = await readStartup();
  expect(first).toEqual({ status: 'ready', value: { state: 'starting' } });
  if (before) window.dispatchEvent(new Event(startupSettledEvent));
  await act(() => render(<StartupState first={first} />, host));
  if (!before) {
    await act(() => {
      window.dispatchEvent(new Event(startupSettledEvent));
    });
  }
  // No timer has run: the read that found the service ready went out on the word alone.
  await act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });
  expect(reads()).toBe(2);
  expect(host.querySelector('#state')?.textContent).toBe('ready');
  // Nothing is read once the start has settled.
  await act(async () => {
    await vi.advanceTimersByTimeAsync(3 * startupPollInterval);
  });
  expect(reads()).toBe(2);
  delete window.__NORVANE_STARTUP_SETTLED__;
});

test('a first read that failed is shown as failed and not read again', async () => {
  road = installScriptedBridge(() => ({ ok: false, value: { source: 'native', code: 'SOMETHING' } }));
  const first = await readStartup();
  await drawAndWait(first, 3);
  expect(first.status).toBe('failed');
  expect(reads()).toBe(1);
  expect(host.querySelector('#state')?.textContent).toBe('failed');
});

const fullDisk = {
  state: 'failed',
  code: 'GATEWAY_LISTENER_CONFIG_UNAVAILABLE',
  cause: "There is no space left on the disk that holds Norvane's data (/data). Free some space on that disk, then start Norvane again.",
  advice: 'free_disk_space',
  recovery_available: true,
};

test.each([
  ['en', 'There is no space left on the disk that holds Norvane’s data. Free some space on that disk, then start Norvane again.'],
  ['zh', '保存 Norvane 数据的磁盘已没有剩余空间。请在该磁盘上释放一些空间，然后重新启动 Norvane。'],
])('a start that failed on a full disk says what to do first, in %s', (language, advice) => {
  document.documentElement.lang = language;
  const page = shown(<StartupSection view={{ status: 'ready', value: fullDisk }} />);
  expect(page.querySelector('#startup-advice')?.textContent).toBe(advice);
});

test('a failed start without advice shows none', () => {
  const page = shown(<StartupSection view={{ status: 'ready', value: { ...fullDisk, advice: null } }} />);
  expect(page.querySelector('#startup-advice')).toBeNull();
});

// Once the cause is mended (space freed, the listener fixed) the card starts everything again through the
// desktop's restart; a refused restart is shown on the card and the button can be pressed again.
test('a failed start offers a restart', async () => {
  document.documentElement.lang = 'en';
  road = installScriptedBridge((command) => (command === 'restart_desktop' ? refused('WINDOW_DENIED') : answered(null)));
  await act(() => render(<StartupSection view={{ status: 'ready', value: fullDisk }} />, host));
  const button = host.querySelector<HTMLButtonElement>('#startup-restart');
  expect(button?.textContent).toBe('Restart Norvane');
  await act(async () => {
    button?.click();
    await vi.runAllTimersAsync();
  });
  expect(road.calls.filter((call) => call.command === 'restart_desktop')).toHaveLength(1);
  expect(host.querySelector('#startup-restarting')).toBeNull();
  expect(host.querySelector('#startup .failure')).not.toBeNull();
  expect(button?.disabled).toBe(false);
});

test('a start still running offers no restart', () => {
  const page = shown(<StartupSection view={{ status: 'ready', value: { state: 'starting' } }} />);
  expect(page.querySelector('#startup-restart')).toBeNull();
});

// A data root refused for a folder above it names that folder, not the data folder, which is not there.
test.each([
  ['en', 'The folder /tmp/shared, on the way to Norvane’s data folder, is not kept from other users'],
  ['zh', '通往 Norvane 数据文件夹的路径上的文件夹 /tmp/shared 未对其他用户加以保护'],
])('a refused folder above the data folder is named, in %s', (language, start) => {
  document.documentElement.lang = language;
  const report = { state: 'failed', code: 'PRIVATE_PATH_INVALID', refused_folder: '/tmp/shared', recovery_available: false };
  const page = shown(<StartupSection view={{ status: 'ready', value: report }} />);
  const said = page.querySelector('[data-fact="code"] [data-code-text]')?.textContent ?? '';
  expect(said.startsWith(start)).toBe(true);
  expect(page.querySelector('[data-fact="code"] .failure-code')?.textContent).toBe('PRIVATE_PATH_INVALID');
});
