import { expect, test } from 'vitest';

import constants from './constants.json';
import { holdHistoryAddresses, installPlugins } from './plugins';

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

// A history entry whose address is longer than the page uses is refused, whichever method and whatever the
// address is given as; a short one, or none, goes through, and the methods stay as they are.
test('the history takes no address longer than the page uses', () => {
  const calls: unknown[][] = [];
  class History {
    pushState(...call: unknown[]) {
      calls.push(['push', ...call]);
    }
    replaceState(...call: unknown[]) {
      calls.push(['replace', ...call]);
    }
  }
  const target = { History, DOMException } as unknown as Pick<typeof globalThis, 'History' | 'DOMException'>;
  holdHistoryAddresses(target);
  const history = new History() as unknown as globalThis.History;
  const long = '/index.html?' + 'a'.repeat(constants.page_address_limit);
  expect(() => history.pushState(null, '', long)).toThrow(DOMException);
  expect(() => history.replaceState(null, '', { toString: () => long } as unknown as string)).toThrow(DOMException);
  history.pushState({ a: 1 }, '', '/index.html?short');
  history.replaceState(null, '');
  expect(calls).toEqual([
    ['push', { a: 1 }, '', '/index.html?short'],
    ['replace', null, '', undefined],
  ]);
  expect(() => {
    (History.prototype as unknown as Record<string, unknown>).pushState = () => undefined;
  }).toThrow(TypeError);
});
