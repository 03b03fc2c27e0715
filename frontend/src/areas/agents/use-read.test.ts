import { expect, test } from 'vitest';

import type { Result } from '../../client/failure';
import { readRetries, readSettled } from './use-read';

const failing = (code: string): Result<string> => ({ ok: false, failure: { source: 'native', code } });

// A read fails `times` times with `code`, then answers.
function reader(code: string, times: number) {
  let calls = 0;
  const read = (): Promise<Result<string>> => {
    calls += 1;
    return Promise.resolve(calls <= times ? failing(code) : { ok: true, value: 'read' });
  };
  return { read, calls: () => calls };
}

test.each([
  ['the service changed under the read', 'READ_SNAPSHOT_CHANGED', true],
  ['the agents changed under the read', 'AGENT_SNAPSHOT_CHANGED', true],
  ['the session was replaced under the read', 'CONFIRMATION_STALE', true],
  ['a failure of the read itself', 'DAEMON_STORAGE_LOCKED', false],
])('%s', async (_name, code, readAgain) => {
  const once = reader(code, 1);
  const answer = await readSettled(once.read);
  expect(answer.ok).toBe(readAgain);
  expect(once.calls()).toBe(readAgain ? 2 : 1);
});

test('a read that keeps changing under itself gives up after its retries', async () => {
  const always = reader('CONFIRMATION_STALE', Number.POSITIVE_INFINITY);
  const answer = await readSettled(always.read);
  expect(answer.ok).toBe(false);
  expect(always.calls()).toBe(readRetries + 1);
});
