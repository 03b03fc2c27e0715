// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { useRead } from '../areas/agents/use-read';
import { useSnapshot } from '../areas/service';
import { answered, installScriptedBridge } from '../components/scripted-bridge';
import { call, readAhead, releaseReadsAhead } from './call';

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
