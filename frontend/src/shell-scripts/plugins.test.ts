import { expect, test } from 'vitest';

import { installPlugins } from './plugins';

// Each helper is a shell command "plugin:NAME|COMMAND", sent through the bridge the window holds when it is
// called, not the one it held when the helpers were made.
test.each([
  ['writeText', ['copied'], 'plugin:clipboard-manager|write_text', { text: 'copied' }],
  ['startDragging', [], 'plugin:window|start_dragging', {}],
  ['setTheme', ['dark'], 'plugin:window|set_theme', { theme: 'dark' }],
] as const)('%s sends %s', async (helper, args, command, sent) => {
  const target = {} as Window;
  installPlugins(target);
  const calls: unknown[][] = [];
  Object.defineProperty(target, '__NORVANE__', {
    value: { invoke: async (...call: unknown[]) => calls.push(call), invokeText: async () => ({ ok: true, text: '' }), emit: () => undefined },
  });
  const plugins = target.__NORVANE_PLUGINS__ as unknown as Record<string, (...values: readonly string[]) => Promise<unknown>>;
  await plugins[helper]?.(...args);
  expect(calls).toEqual([[command, sent]]);
  expect(Object.isFrozen(plugins)).toBe(true);
});
