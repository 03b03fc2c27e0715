// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { useRead } from '../areas/agents/use-read';
import { useSnapshot } from '../areas/service';
import { answered, installScriptedBridge, refused } from '../components/scripted-bridge';
import { call, keepReadsAhead, readAhead, releaseReadsAhead } from './call';

afterEach(() => {
  releaseReadsAhead();
  delete window.__NORVANE__;
});

test('a read made ahead goes to the first call like it, once, and is let go on release', async () => {
  let served = 0;
  const road = installScriptedBridge((command) => answered({ command, served: ++served }));
  const ahead = readAhead(() => call('agent_home_summary', { period: 'week' }));
  void readAhead(() => call('desktop_snapshot'));
  expect(road.calls.map(({ command }) => command)).toEqual(['agent_home_summary', 'desktop_snapshot']);

  // The same command with the same arguments takes the answer already asked for; other arguments do not.
  const taken = call('agent_home_summary', { period: 'week' });
  expect(taken).toBe(ahead);
  void call('agent_home_summary', { period: 'day' });
  // Taken once: the next call like it asks again.
  void call('agent_home_summary', { period: 'week' });
  expect(road.calls.map(({ command, args }) => `${command} ${args}`)).toEqual([
    'agent_home_summary {"period":"week"}',
    'desktop_snapshot {}',
    'agent_home_summary {"period":"day"}',
    'agent_home_summary {"period":"week"}',
  ]);
  expect(await taken).toEqual({ ok: true, value: { command: 'agent_home_summary', served: 1 } });

  // What no call took is let go once the first drawing is done.
  releaseReadsAhead();
  void call('desktop_snapshot');
  expect(road.calls.filter(({ command }) => command === 'desktop_snapshot')).toHaveLength(2);
});

// A read made ahead before the page knows whether it will use it is sent at once, but what its failure says of
// the service counts only once the page keeps it: a read sent while the service was not yet there and then
// let go unused says nothing. A read made ahead for sure tells it as it comes.
test.each<[string, boolean, 'keep' | 'release', boolean, number]>([
  ['tentative, kept after its failure came', true, 'keep', true, 1],
  ['tentative, kept before its failure came', true, 'keep', false, 1],
  ['tentative, let go after its failure came', true, 'release', true, 0],
  ['tentative, let go before its failure came', true, 'release', false, 0],
  ['made for sure, let go after its failure came', false, 'release', true, 1],
])('a read made ahead %s tells the service health %i time(s)', async (_name, tentative, decision, before, expected) => {
  let told = 0;
  const listener = () => (told += 1);
  window.addEventListener('norvane-service-failed', listener);
  let answer = () => {};
  const road = installScriptedBridge(
    () => new Promise((resolve) => (answer = () => resolve(refused('DAEMON_UNAVAILABLE')))),
  );
  const read = readAhead(() => call('agent_home_summary'), tentative);
  expect(road.calls.map(({ command }) => command)).toEqual(['agent_home_summary']);
  if (before) {
    answer();
    await read;
  }
  if (decision === 'keep') keepReadsAhead();
  else releaseReadsAhead();
  if (!before) {
    answer();
    await read;
  }
  window.removeEventListener('norvane-service-failed', listener);
  expect(told).toBe(expected);
});

// A section and the shell's snapshot as the first drawing shows them, each read once per drawing.
function FirstDrawing({ drawn }: { drawn: string[] }) {
  const snapshot = useSnapshot(true);
  const agents = useRead(() => call<{ served: number }>('agent_home_summary'), []);
  drawn.push(`${snapshot.view.status} ${agents.view.status}`);
  return null;
}

test.each<[string, string[], string[]]>([
  // Answers that came before the page draws are drawn by its first drawing, and not asked for again.
  ['answered', [], ['ready ready']],
  // Answers still out are drawn once they come, still from the one call each.
  ['unanswered', ['agent_home_summary', 'desktop_snapshot'], ['loading loading', 'ready ready']],
])('the first drawing with the reads made ahead %s', async (_name, heldBack, expected) => {
  const waiting: (() => void)[] = [];
  const road = installScriptedBridge((command) =>
    heldBack.includes(command)
      ? new Promise((resolve) => waiting.push(() => resolve(answered({ command }))))
      : answered({ command }),
  );
  const reads = Promise.all([readAhead(() => call('agent_home_summary')), readAhead(() => call('desktop_snapshot'))]);
  if (heldBack.length === 0) await reads;
  const drawn: string[] = [];
  const root = document.createElement('div');
  render(<FirstDrawing drawn={drawn} />, root);
  releaseReadsAhead();
  expect(drawn[0]).toBe(expected[0]);
  await act(async () => {
    for (const answer of waiting) answer();
    await reads;
  });
  expect(drawn.at(-1)).toBe(expected.at(-1));
  expect(road.calls.map(({ command }) => command).sort()).toEqual(['agent_home_summary', 'desktop_snapshot']);
  render(null, root);
});
