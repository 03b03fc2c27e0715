import { expect, test } from 'vitest';

import { inTurns } from './in-turns';

// Runs `count` steps through inTurns, each noting itself and queueing a note after it; `stopAt` stops the
// work from inside that step. Settles once the work says it has ended.
async function run(count: number, stopAt?: number) {
  const done: string[] = [];
  const work = inTurns(
    Array.from({ length: count }, (_, index) => () => {
      done.push(`step ${index}`);
      queueMicrotask(() => done.push(`after ${index}`));
      if (index === stopAt) work.stop();
    }),
  );
  const synchronously = [...done];
  await work.ended;
  return { synchronously, done };
}

test.each<[string, number, number | undefined, string[]]>([
  // Each step is its own task: what it queues runs before the next step begins.
  ['every step in order, one a turn', 3, undefined, ['step 0', 'after 0', 'step 1', 'after 1', 'step 2', 'after 2']],
  ['nothing after a stop', 3, 0, ['step 0', 'after 0']],
  ['no steps', 0, undefined, []],
])('%s', async (_name, count, stopAt, expected) => {
  const { synchronously, done } = await run(count, stopAt);
  expect(synchronously).toEqual([]);
  expect(done).toEqual(expected);
});
