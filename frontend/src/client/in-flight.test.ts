// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';

import type { TextAnswer } from '../bridge';
import { call } from './call';
import { inBackground, inFlight } from './in-flight';

interface Held {
  command: string;
  answer: (text: TextAnswer) => void;
  fail: (error: Error) => void;
}

// A command road whose answers the test gives, one by one.
function heldRoad() {
  const held: Held[] = [];
  window.__NORVANE__ = {
    invoke: () => Promise.reject(new Error('unused')),
    emit: () => undefined,
    invokeText: (command: string) =>
      new Promise<TextAnswer>((answer, fail) => {
        held.push({ command, answer, fail });
      }),
  };
  return held;
}

const published = () => document.documentElement.dataset.inFlight;

afterEach(() => {
  delete window.__NORVANE__;
});

test.each([
  ['an answer', (each: Held) => each.answer({ ok: true, text: '{"a":1}' })],
  ['a refusal', (each: Held) => each.answer({ ok: false, text: '{"source":"native","code":"SERVICE_UNAVAILABLE"}' })],
  ['a time-out of the road', (each: Held) => each.fail(new Error('the command timed out'))],
  ['an unreadable answer', (each: Held) => each.answer({ ok: true, text: '{not json' })],
])('a call is under way from its start until %s ends it', async (ending, end) => {
  const held = heldRoad();
  expect(published()).toBe('0');
  const first = call('first');
  const second = call('second');
  expect([inFlight(), published()]).toEqual([2, '2']);
  end(held[0]!);
  const result = await first;
  expect([inFlight(), published()]).toEqual([1, '1']);
  expect(result.ok).toBe(ending === 'an answer');
  held[1]!.answer({ ok: true, text: 'null' });
  await second;
  expect([inFlight(), published()]).toEqual([0, '0']);
});

test('a call without a command road never counts', async () => {
  expect((await call('anything')).ok).toBe(false);
  expect(published()).toBe('0');
});

test('a background refresh is not counted, a read it starts after an answer is, and a call beside it is', async () => {
  const held = heldRoad();
  const refresh = inBackground(async () => {
    const first = await call('poll');
    return first.ok ? call('poll again') : first;
  });
  expect(published()).toBe('0');
  const beside = call('read');
  expect(published()).toBe('1');
  held[0]!.answer({ ok: true, text: '1' });
  await new Promise((resolve) => setTimeout(resolve, 0));
  expect(held.map((each) => each.command)).toEqual(['poll', 'read', 'poll again']);
  expect(published()).toBe('2');
  held[1]!.answer({ ok: true, text: '2' });
  held[2]!.answer({ ok: true, text: '3' });
  await Promise.all([refresh, beside]);
  expect(published()).toBe('0');
});
