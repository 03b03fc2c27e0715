// @vitest-environment happy-dom
// A page used without pause moves from area to area for hours: each area it leaves must take with it what it
// added to the window and the document (listeners, timers, observers), or every round would keep a little.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, test } from 'vitest';

import { answered, installScriptedBridge, refused } from './components/scripted-bridge';

// Live listeners on the window and the document, by target and event; intervals not cleared; observers
// watching. Counted from before the page's modules load, so that nothing they add is missed.
const listeners = new Map<string, number>();
const intervals = new Set<unknown>();
const observers = new Set<object>();

function count(target: EventTarget, key: string, by: number): void {
  if (target !== window && target !== document) return;
  const name = `${target === window ? 'window' : 'document'} ${key}`;
  listeners.set(name, (listeners.get(name) ?? 0) + by);
}

for (const target of [window, document] as EventTarget[]) {
  let owner: object = target;
  while (!Object.hasOwn(owner, 'addEventListener')) owner = Object.getPrototypeOf(owner) as object;
  const holder = owner as EventTarget;
  const add = holder.addEventListener;
  const remove = holder.removeEventListener;
  holder.addEventListener = function (this: EventTarget, type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | AddEventListenerOptions) {
    if (listener !== null) count(this ?? target, type, 1);
    return add.call(this ?? target, type, listener, options);
  };
  holder.removeEventListener = function (this: EventTarget, type: string, listener: EventListenerOrEventListenerObject | null, options?: boolean | EventListenerOptions) {
    if (listener !== null) count(this ?? target, type, -1);
    return remove.call(this ?? target, type, listener, options);
  };
}
const setInterval = window.setInterval.bind(window);
const clearInterval = window.clearInterval.bind(window);
window.setInterval = ((handler: TimerHandler, delay?: number) => {
  const id = setInterval(handler, delay);
  intervals.add(id);
  return id;
}) as typeof window.setInterval;
window.clearInterval = ((id?: number) => {
  intervals.delete(id);
  clearInterval(id);
}) as typeof window.clearInterval;
for (const Kind of [window.MutationObserver, window.ResizeObserver].filter((kind) => typeof kind === 'function')) {
  const observe = Kind.prototype.observe as (...values: unknown[]) => void;
  const disconnect = Kind.prototype.disconnect as () => void;
  Kind.prototype.observe = function (this: object, ...values: unknown[]) {
    observers.add(this);
    observe.apply(this, values);
  };
  Kind.prototype.disconnect = function (this: object) {
    observers.delete(this);
    disconnect.call(this);
  };
}

const held = () => ({
  listeners: Object.fromEntries([...listeners].filter(([, live]) => live !== 0).sort()),
  intervals: intervals.size,
  observers: observers.size,
});

test('a hundred moves through the areas leave nothing behind on the window or the document', async () => {
  installScriptedBridge((command) => (command === 'startup_status' ? answered({ state: 'ready' }) : refused('DAEMON_CALL_FAILED')));
  const { App } = await import('./app');
  const { areaPath, areas, navigate } = await import('./router');
  const { loadSettings } = await import('./page-settings');
  const host = document.createElement('div');
  document.body.append(host);
  await act(async () => render(<App initialSettings={loadSettings()} initialStartup={{ status: 'ready', value: { state: 'ready' } }} />, host));
  // Each move waits until the area is drawn: an area's code is fetched the first time it opens.
  const round = async () => {
    for (const area of areas) {
      await act(async () => {
        navigate(areaPath[area]);
        await new Promise((resolve) => setTimeout(resolve, 0));
      });
      for (let wait = 0; wait < 6000 && host.querySelector(`.area[data-area="${area}"]`) === null; wait += 1) {
        await act(async () => {
          await new Promise((resolve) => setTimeout(resolve, 10));
        });
      }
      expect(host.querySelector(`.area[data-area="${area}"]`)).not.toBeNull();
    }
  };
  // One round first, so that what the page adds once (its shell's own listeners and the areas' code) is in
  // the baseline.
  await round();
  const before = held();
  expect(before.listeners).not.toEqual({});
  for (let moves = 0; moves < 100; moves += areas.length) await round();
  expect(held()).toEqual(before);
  act(() => render(null, host));
  host.remove();
});
