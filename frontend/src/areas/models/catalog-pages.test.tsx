// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import type { AreaProps } from '../area-props';
import { DirectoryPage } from './directory';
import { SubscriptionsPage } from './subscriptions';

// The command road stubbed: each command answers from `answers` in turn (the last one repeats); every call
// is kept with its arguments as sent.
type CatalogAnswer = { ok: boolean; value: unknown };
let catalogCalls: { command: string; args: Record<string, unknown> }[] = [];
let catalogAnswers: Record<string, CatalogAnswer[]> = {};

function answerWith(command: string, ...answers: CatalogAnswer[]) {
  catalogAnswers[command] = answers;
}

const ok = (value: unknown): CatalogAnswer => ({ ok: true, value });
const failed = (value: unknown): CatalogAnswer => ({ ok: false, value });

let host: HTMLElement;
const snapshot = { view: { status: 'loading' } } as unknown as AreaProps['snapshot'];

beforeEach(() => {
  catalogCalls = [];
  catalogAnswers = {};
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, text?: string) => {
      catalogCalls.push({ command, args: parseJson(text ?? '{}') as Record<string, unknown> });
      const queue = catalogAnswers[command] ?? [ok(null)];
      const answer = queue.length > 1 ? (queue.shift() as CatalogAnswer) : (queue[0] as CatalogAnswer);
      return { ok: answer.ok, text: writeJson(answer.value) };
    },
  };
  document.documentElement.lang = 'en';
  host = document.createElement('div');
  document.body.append(host);
});

afterEach(() => {
  render(null, host);
  host.remove();
  vi.useRealTimers();
});

// Lets answers arrive and the page draw again with its effects run.
const settle = async () => {
  for (let round = 0; round < 5; round += 1) {
    await act(async () => {
      await vi.advanceTimersByTimeAsync(0);
    });
  }
};
const wait = async (millis: number) => {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(millis);
  });
};
const called = (command: string) => catalogCalls.filter((entry) => entry.command === command);
const click = (selector: string) => {
  const element = host.querySelector<HTMLElement>(selector);
  expect(element, selector).not.toBeNull();
  act(() => {
    element?.click();
  });
};

const candidate = {
  candidate: { candidate_ref: 'candidate/cpa/codex', candidate_revision: 3 },
  producer: 'cpa',
  provenance: 'connector_owned',
  display_name: 'Codex subscription',
  models: [],
  input_state: 'not_required',
  fact_state: 'pending_approval',
};
const operation = { operation_id: 'op-1', state: 'accepted', sequence: 0, cancellable: true };
const checkResult = (status: string, validation = false) => ({
  candidate: candidate.candidate,
  approval_operation: operation,
  status,
  ...(validation
    ? { validation: { approval_operation: operation, validation_ref: 'v-1', validation_revision: '18446744073709551615' } }
    : {}),
});

describe('the subscriptions page', () => {
  test('a check is sent only after the confirm step, is read every second while it runs, and its validation goes back exactly', async () => {
    vi.useFakeTimers();
    answerWith('compute_subscriptions', ok({ candidates: [candidate], discovery_state: 'complete' }));
    answerWith('recover_subscription_check', ok(null));
    answerWith('manage_subscription_login', ok({ schema: 's', sessions: [] }));
    answerWith('check_subscription', ok(checkResult('checking')));
    answerWith('get_subscription_check_result', ok(checkResult('checking')), ok(checkResult('verified', true)));
    act(() => render(<SubscriptionsPage snapshot={snapshot} />, host));
    await settle();

    click('[data-action="check-subscription"]');
    await settle();
    expect(called('check_subscription')).toEqual([]);
    click('[data-confirm-accept="check-subscription"]');
    await settle();
    expect(called('check_subscription')).toEqual([
      { command: 'check_subscription', args: { candidate: candidate.candidate, language: 'en' } },
    ]);

    expect(called('get_subscription_check_result')).toEqual([]);
    await wait(1000);
    await settle();
    expect(called('get_subscription_check_result').map((entry) => entry.args)).toEqual([{ operation }]);
    await wait(1000);
    await settle();
    expect(host.querySelector('#subscription-check')?.getAttribute('data-check-status')).toBe('verified');
    await wait(3000);
    expect(called('get_subscription_check_result')).toHaveLength(2);

    answerWith('release_subscription_check', ok(checkResult('released')));
    click('[data-action="release-check"]');
    await settle();
    const sent = catalogCalls.filter((entry) => entry.command === 'release_subscription_check');
    expect(sent).toHaveLength(1);
    expect(writeJson(sent[0]?.args)).toContain('"validation_revision":"18446744073709551615"');
  });

  test('a check whose answer may have been lost is looked up, not sent again', async () => {
    vi.useFakeTimers();
    answerWith('compute_subscriptions', ok({ candidates: [candidate], discovery_state: 'complete' }));
    answerWith('recover_subscription_check', ok(null), ok(checkResult('verified', true)));
    answerWith('manage_subscription_login', ok({ schema: 's', sessions: [] }));
    answerWith(
      'check_subscription',
      failed({ source: 'transport', failure: { code: 'deadline', submission: 'may_have_reached_server' } }),
    );
    act(() => render(<SubscriptionsPage snapshot={snapshot} />, host));
    await settle();
    click('[data-action="check-subscription"]');
    await settle();
    click('[data-confirm-accept="check-subscription"]');
    await settle();
    expect(host.querySelector('#subscription-check .failure')?.getAttribute('data-kind')).toBe('may_have_applied');
    click('[data-action="recover-check"]');
    await settle();
    expect(called('recover_subscription_check')).toHaveLength(2);
    expect(called('check_subscription')).toHaveLength(1);
    expect(host.querySelector('#subscription-check')?.getAttribute('data-check-status')).toBe('verified');
  });

  test('a login page is a link only when it is http or https, and the pasted address goes to its login', async () => {
    vi.useFakeTimers();
    answerWith('compute_subscriptions', ok({ candidates: [], discovery_state: 'complete' }));
    answerWith('recover_subscription_check', ok(null));
    const pending = (url: string) => ({
      provider: 'codex',
      login_ref: 'login-7',
      status: 'pending',
      authorization_url: url,
      callback_input_candidate: { candidate_ref: 'cb-input-7', candidate_revision: 1 },
    });
    answerWith('manage_subscription_login', ok({ schema: 's', sessions: [pending('javascript:alert(1)')] }));
    act(() => render(<SubscriptionsPage snapshot={snapshot} />, host));
    await settle();
    expect(host.querySelector('[data-login-url] a')).toBeNull();
    expect(host.querySelector('[data-login-url] [data-supplied]')?.textContent).toBe('javascript:alert(1)');

    answerWith('manage_subscription_login', ok({ schema: 's', sessions: [pending('https://auth.example.test/a')] }));
    click('[data-action="start-login"]');
    await settle();
    expect(host.querySelector('[data-login-url] a')?.getAttribute('href')).toBe('https://auth.example.test/a');
    expect(called('manage_subscription_login').map((entry) => entry.args)).toEqual([
      { request: { action: 'list', provider: 'codex' } },
      { request: { action: 'start', provider: 'codex' } },
    ]);

    const field = host.querySelector<HTMLInputElement>('[data-field="login-callback"]');
    if (field === null) throw new Error('no callback field');
    field.value = 'http://localhost:1455/cb?code=c';
    act(() => {
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
    await settle();
    answerWith('submit_subscription_login_callback', ok({ schema: 's', sessions: [] }));
    click('[data-action="submit-callback"]');
    await settle();
    expect(called('submit_subscription_login_callback').map((entry) => entry.args)).toEqual([
      { loginRef: 'login-7', callback: 'http://localhost:1455/cb?code=c' },
    ]);
  });
});

describe('the directory page', () => {
  const snapshotRef = { generation: 3, data_revision: 41, data_digest: 'sha256:d' };
  const page = (keys: string[], next: string | null) => ({
    snapshot: snapshotRef,
    records: keys.map((key) => ({ kind: 'model_metadata', key, origin: 'embedded', qualification: 'qualified', value: null })),
    total: 120,
    next_cursor: next,
    complete: true,
  });
  const shown = () => [...host.querySelectorAll('[data-record]')].map((entry) => entry.getAttribute('data-record'));

  test('more pages follow the cursor; a stale cursor starts again from the first page', async () => {
    vi.useFakeTimers();
    answerWith(
      'list_model_metadata',
      ok(page(['a', 'b'], 'c2')),
      ok(page(['c'], 'c3')),
      failed({ source: 'backend', envelope: { error: { code: 'METADATA_CURSOR_STALE', retryable: false } } }),
      ok(page(['x'], 'c9')),
    );
    act(() => render(<DirectoryPage snapshot={snapshot} />, host));
    await settle();
    click('[data-action="load-more"]');
    await settle();
    expect(shown()).toEqual(['a', 'b', 'c']);
    click('[data-action="load-more"]');
    await settle();
    expect(shown()).toEqual(['x']);
    expect(called('list_model_metadata').map((entry) => (entry.args['input'] as { cursor: unknown }).cursor)).toEqual([
      null,
      'c2',
      'c3',
      null,
    ]);
  });

  test('a listing refused as a stale preview is tried again 40 ms and 80 ms later', async () => {
    vi.useFakeTimers();
    const stale = failed({ source: 'backend', envelope: { error: { code: 'CHANGE_PREVIEW_STALE', retryable: true } } });
    answerWith('list_model_metadata', stale, stale, ok(page(['a'], null)));
    act(() => render(<DirectoryPage snapshot={snapshot} />, host));
    await settle();
    expect(called('list_model_metadata')).toHaveLength(1);
    await wait(40);
    expect(called('list_model_metadata')).toHaveLength(2);
    await wait(79);
    expect(called('list_model_metadata')).toHaveLength(2);
    await wait(1);
    await settle();
    expect(called('list_model_metadata')).toHaveLength(3);
    expect(shown()).toEqual(['a']);
  });
});
