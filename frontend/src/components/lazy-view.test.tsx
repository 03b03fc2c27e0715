// @vitest-environment happy-dom
import { render } from 'preact';
import { expect, test, vi } from 'vitest';

import { fetchAheadAfterFrame, lazyView } from './lazy-view';

const settle = () => new Promise((done) => setTimeout(done, 0));

// A view fetched ahead draws at once the first time it is shown; a view shown while its fetch runs waits for
// that same fetch; a fetch ahead that failed leaves the view to fetch again when it is shown.
test('a view fetched ahead is drawn at once and fetched only once', async () => {
  const load = vi.fn(() => Promise.resolve(() => <p id="ahead">ready</p>));
  const View = lazyView(load);
  await View.fetchAhead();
  await View.fetchAhead();
  const host = document.createElement('div');
  render(<View />, host);
  expect(host.querySelector('#ahead')?.textContent).toBe('ready');
  expect(load).toHaveBeenCalledTimes(1);
  render(null, host);
});

test('a view shown while it is fetched ahead waits for that fetch', async () => {
  let finish: (view: () => preact.JSX.Element) => void = () => undefined;
  const load = vi.fn(() => new Promise<() => preact.JSX.Element>((done) => (finish = done)));
  const View = lazyView(load);
  const ahead = View.fetchAhead();
  const host = document.createElement('div');
  render(<View />, host);
  expect(host.querySelector('.view-loading')).not.toBeNull();
  finish(() => <p id="late">ready</p>);
  await ahead;
  await settle();
  expect(host.querySelector('#late')?.textContent).toBe('ready');
  expect(load).toHaveBeenCalledTimes(1);
  render(null, host);
});

test('a failed fetch ahead is tried again when the view is shown', async () => {
  const load = vi
    .fn<() => Promise<() => preact.JSX.Element>>()
    .mockRejectedValueOnce(new Error('not there'))
    .mockResolvedValue(() => <p id="again">ready</p>);
  const View = lazyView(load);
  await View.fetchAhead();
  const host = document.createElement('div');
  render(<View />, host);
  await settle();
  await settle();
  expect(host.querySelector('#again')?.textContent).toBe('ready');
  expect(load).toHaveBeenCalledTimes(2);
  render(null, host);
});

// The first view is fetched right after the first frame; the others wait, then come one after another.
test('the first view is fetched after the first frame, the others later and in turn', async () => {
  vi.useFakeTimers();
  try {
    const order: string[] = [];
    const view = (name: string) => ({
      fetchAhead: () => {
        order.push(name);
        return Promise.resolve();
      },
    });
    fetchAheadAfterFrame([view('sessions'), view('agents'), view('models')], 1000);
    fetchAheadAfterFrame([view('again')], 0);
    await vi.advanceTimersByTimeAsync(50);
    expect(order).toEqual(['sessions']);
    await vi.advanceTimersByTimeAsync(1000);
    expect(order).toEqual(['sessions', 'agents', 'models']);
  } finally {
    vi.useRealTimers();
  }
});
