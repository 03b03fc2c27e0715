// @vitest-environment happy-dom
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { answered, installScriptedBridge, refused } from '../components/scripted-bridge';
import { sendEarlyReads } from './hand-over';

// Each case is a fresh page: the early script runs, then the page's own script from its first module on.
async function pageScript() {
  const first = await import('../first-reads');
  const calls = await import('../client/call');
  const home = await import('../areas/home/reads-ahead');
  return { first, calls, home };
}

beforeEach(() => {
  vi.resetModules();
});

afterEach(() => {
  delete window.__NORVANE__;
  delete window.__NORVANE_EARLY_READS__;
  history.replaceState(null, '', '/');
});

const homeReads = [
  'agent_home_summary',
  'agent_model_associations',
  'compute_management_snapshot',
  'observation_read',
  'observation_read',
  'desktop_snapshot',
];

test.each<[string, string, string[]]>([
  ['on Home', '/home', ['startup_status', ...homeReads]],
  ['on Home by the bare address', '/', ['startup_status', ...homeReads]],
  ['on another area', '/models', ['startup_status']],
])('the first reads sent early %s are taken over by the page and not sent again', async (_name, path, expected) => {
  history.replaceState(null, '', path);
  // Each answer names the request it answers, and they come back in the reverse of the order they went.
  const waiting: (() => void)[] = [];
  const road = installScriptedBridge(
    (command, args) => new Promise((resolve) => waiting.unshift(() => resolve(answered({ command, args })))),
  );
  sendEarlyReads(window, 1_700_000_000_000);
  expect(road.calls.map(({ command }) => command)).toEqual(expected);
  const early = road.calls.map((sent) => ({ ...sent }));

  const { first, calls, home } = await pageScript();
  expect(window.__NORVANE_EARLY_READS__).toBeUndefined();
  // The page's own first reads asked for nothing more: the same commands with the same argument text.
  expect(road.calls).toEqual(early);
  for (const answer of waiting) answer();
  expect(await first.startupSent).toEqual({ ok: true, value: { command: 'startup_status', args: '{}' } });
  if (expected.length > 1) {
    const answers = (await first.homeReadAhead) as { ok: boolean; value: { command: string; args: string } }[];
    expect(answers.map((answer) => answer.value)).toEqual(early.slice(1));
    expect(home.sessionsReadUpTo()).toBe(1_700_000_000_000);
  } else {
    expect(first.homeReadAhead).toBeNull();
  }
  // Once the first reads are made, a call like one of them asks afresh.
  home.releaseHomeAhead();
  void calls.call('startup_status');
  expect(road.calls).toHaveLength(early.length + 1);
});

// An answer the early script asked for that the page's first reads do not take is let go: the next call
// like it is sent.
test('an early read the first reads do not take is let go', async () => {
  history.replaceState(null, '', '/models');
  const road = installScriptedBridge((command) => answered({ command }));
  sendEarlyReads(window);
  window.__NORVANE_EARLY_READS__?.reads.push({
    command: 'desktop_snapshot',
    args: '{}',
    answer: Promise.resolve({ ok: true, text: '"stale"' }),
  });
  const { calls } = await pageScript();
  expect(await calls.call('desktop_snapshot')).toEqual({ ok: true, value: { command: 'desktop_snapshot' } });
  expect(road.calls.map(({ command }) => command)).toEqual(['startup_status', 'desktop_snapshot']);
});

test('without the bridge the early script sends nothing and the page finds the bridge missing', async () => {
  sendEarlyReads(window);
  expect(window.__NORVANE_EARLY_READS__).toBeUndefined();
  const { first } = await pageScript();
  expect(await first.startupSent).toEqual({ ok: false, failure: 'the command bridge is missing' });
});

// Home's reads sent early are tentative as the page's own are: what their failures say of the service is
// told only once the page keeps them, whether the failure came before the page's script ran or after.
test.each<[string, 'keep' | 'release', boolean, number]>([
  ['kept, failed before the page ran', 'keep', true, 6],
  ['kept, failed after', 'keep', false, 6],
  ['let go, failed before the page ran', 'release', true, 0],
  ['let go, failed after', 'release', false, 0],
])('Home reads sent early and %s tell the service health as before', async (_name, decision, before, expected) => {
  history.replaceState(null, '', '/home');
  let told = 0;
  const listener = () => (told += 1);
  window.addEventListener('norvane-service-failed', listener);
  const waiting: (() => void)[] = [];
  const road = installScriptedBridge((command) =>
    command === 'startup_status'
      ? answered({ state: 'starting' })
      : new Promise((resolve) => waiting.push(() => resolve(refused('DAEMON_UNAVAILABLE')))),
  );
  sendEarlyReads(window);
  const settle = async () => {
    for (const answer of waiting.splice(0)) answer();
    await new Promise((resolve) => setTimeout(resolve));
  };
  if (before) await settle();
  const { first, calls, home } = await pageScript();
  await first.startupSent;
  if (decision === 'keep') calls.keepReadsAhead();
  else home.releaseHomeAhead();
  if (!before) await settle();
  await first.homeReadAhead;
  window.removeEventListener('norvane-service-failed', listener);
  expect(road.calls).toHaveLength(7);
  expect(told).toBe(expected);
});
