// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';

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
