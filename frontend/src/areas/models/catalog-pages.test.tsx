// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import type { AreaProps } from '../area-props';
import { DecisionsPage } from './decisions';
import { DirectoryPage } from './directory';
import { FeedPage } from './feed';
import { takePrepared } from './prepared';
import { ScanPage } from './scan';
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
  test('a list a forget left empty says the sign-in was forgotten; a list that never held one says there is none', async () => {
    vi.useFakeTimers();
    const signedIn = { provider: 'codex', login_ref: 'login-1', status: 'authorized' };
    answerWith('compute_subscriptions', ok({ candidates: [], discovery_state: 'complete' }));
    answerWith('recover_subscription_check', ok(null));
    answerWith('manage_subscription_login', ok({ schema: 's', sessions: [signedIn] }), ok({ schema: 's', sessions: [] }));
    act(() => render(<SubscriptionsPage snapshot={snapshot} />, host));
    await settle();
    expect(host.querySelector('[data-login-none]')).toBeNull();
    click('[data-action="forget-login"]');
    click('[data-confirm-accept="forget-login"]');
    await settle();
    expect(called('manage_subscription_login').at(-1)?.args).toEqual({ request: { action: 'forget', login_ref: 'login-1' } });
    expect(host.querySelector('[data-login-none]')?.textContent).toBe('The sign-in was forgotten. Sign in again to use the subscription.');
    act(() => {
      const select = host.querySelector<HTMLSelectElement>('#login-provider') as HTMLSelectElement;
      select.value = 'claude';
      select.dispatchEvent(new Event('change'));
    });
    await settle();
    expect(host.querySelector('[data-login-none]')?.textContent).toBe('No sign-in yet.');
  });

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

describe('the decision services page', () => {
  const service = (id: string, name: string) => ({
    service: { schema: 'norvane.decision-service/v3', id, revision: 2, name, connection: { kind: 'custom', endpoint: 'https://judge.example/v1', timeout_ms: 5000, auth_header: null } },
    configuration_digest: `sha256:${'4'.repeat(64)}`,
    credential_state_revision: null,
    source: null,
    related_sources: [],
  });
  const list = (...services: ReturnType<typeof service>[]) => ({ schema: 'norvane.decision-services/v3', services });

  // The deleted service's row leaves the list with the reload, so the note is the list's own.
  test('a deleted service is gone and the list says which one was deleted', async () => {
    vi.useFakeTimers();
    answerWith('decision_services_v3', ok(list(service('judge', 'Judge'), service('judge-3', 'Judge three'))), ok(list(service('judge', 'Judge'))));
    answerWith('save_decision_service_v3', ok({ operation_id: 'op-9', state: 'succeeded' }));
    answerWith('decision_connection_sources', ok({ sources: [] }));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    expect(host.querySelector('#decision-services-deleted')).toBeNull();
    click('li[data-service="judge-3"] [data-action="delete-service"]');
    click('li[data-service="judge-3"] [data-confirm-accept="delete-service"]');
    await settle();
    expect(called('save_decision_service_v3')[0]?.args).toMatchObject({ input: { change: { id: 'judge-3', service: null } } });
    expect(host.querySelector('li[data-service="judge-3"]')).toBeNull();
    const note = host.querySelector('#decision-services-deleted');
    expect(note?.getAttribute('data-deleted')).toBe('succeeded');
    expect(note?.textContent).toBe('“Judge three” was deleted.');
  });

  // Reads held until the test answers them, each with the list it is given.
  const holdReads = () => {
    const held: { command: string; answer: (value: unknown) => void }[] = [];
    const road = window.__NORVANE__;
    if (road === undefined) throw new Error('no command road');
    const answered = road.invokeText.bind(road);
    road.invokeText = (command: string, text?: string) =>
      command.startsWith('decision_services')
        ? new Promise((resolve) => held.push({ command, answer: (value) => resolve({ ok: true, text: writeJson(value) }) }))
        : answered(command, text);
    return held;
  };
  const shown = () => [...host.querySelectorAll('#decision-services li[data-service]')].map((entry) => entry.getAttribute('data-service'));
  const chooseVersion = (version: string) => {
    const select = host.querySelector<HTMLSelectElement>('#decision-version');
    act(() => {
      if (select === null) return;
      select.value = version;
      select.dispatchEvent(new Event('change', { bubbles: true }));
    });
  };

  // A version just chosen shows none of the list before it (whose entries would edit under the new version),
  // and of two reads the one asked for last is shown, whichever answers first.
  test('a version chosen shows only its own list, from the read asked for last', async () => {
    vi.useFakeTimers();
    answerWith('decision_services_v3', ok(list(service('judge', 'Judge'))));
    answerWith('decision_connection_sources', ok({ sources: [] }));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    expect(shown()).toEqual(['judge']);

    const held = holdReads();
    chooseVersion('v2');
    expect(shown()).toEqual([]);
    expect(host.querySelector('#decision-services')?.getAttribute('data-status')).toBe('loading');
    await settle();
    click('#decision-services button[type="button"]');
    await settle();
    expect(held.map((read) => read.command)).toEqual(['decision_services_v2', 'decision_services_v2']);
    held[1]?.answer({ schema: 'norvane.decision-services/v2', services: [service('second', 'Second')] });
    await settle();
    held[0]?.answer({ schema: 'norvane.decision-services/v2', services: [service('first', 'First')] });
    await settle();
    expect(shown()).toEqual(['second']);
  });
});

describe('what a decision service connects to', () => {
  const source = (sourceId: string, displayName: string) => ({
    source_id: sourceId, lineage_digest: null, revision: 7, display_name: displayName, provider_label: null,
    endpoint_host: 'api.corvatel.com', auth_kind: 'native_api_key', state: 'ready', credential_state_revision: null, suggestion: null,
  });
  const native = {
    service: {
      schema: 'norvane.decision-service/v3', id: 'ext', revision: 4, name: 'Ext',
      connection: {
        kind: 'native', provider: 'Corvatel', wire_protocol: 'kestrion', model: 'judge-model', endpoint: 'https://judge.example/v1', timeout_ms: 5000,
        authentication: { kind: 'shared_source', source_id: 'source-1', source_lineage_digest: null },
      },
    },
    configuration_digest: `sha256:${'1'.repeat(64)}`, credential_state_revision: null, source: source('source-1', 'Team Corvatel'), related_sources: [],
  };
  const kestrion = {
    service: {
      id: 'judge', revision: 1, name: 'Judge',
      connection: { kind: 'kestrion', provider: 'p', model: 'm', endpoint: 'https://judge.example/v1', timeout_ms: 5000, auth_header: null },
    },
    configuration_digest: `sha256:${'3'.repeat(64)}`, credential_state_revision: null, source: null, related_sources: [],
  };
  const sources = (models: { upstream_model_id: string; display_name: string }[]) => ({
    schema: 'norvane.compute-management/v1', revisions: { target: 1 },
    sources: [{ source_id: 'source-1', revision: 7, display_name: 'Team Corvatel', models: models.map((model) => ({ model_ref: `m/${model.upstream_model_id}`, ...model })) }],
  });
  // What the row shows outside its Details fold, and what the fold holds.
  const shown = (id: string) => {
    const row = host.querySelector(`li[data-service="${id}"]`)?.cloneNode(true) as HTMLElement;
    const fold = row.querySelector('[data-details]');
    fold?.remove();
    const details = [...(fold?.querySelectorAll('.details-entry') ?? [])].map(
      (entry) => `${entry.querySelector('dt')?.textContent ?? ''}=${entry.querySelector('dd')?.textContent ?? ''}`,
    );
    return { content: row.textContent ?? '', details };
  };

  // The model is named as its source names it where the source lists it; its id is for Details only, in
  // either language, also for a service whose model no source names.
  test.each([
    ['en', [{ upstream_model_id: 'judge-model', display_name: 'Judge Large' }], 'Judge Large'],
    ['zh-CN', [{ upstream_model_id: 'judge-model', display_name: 'Judge Large' }], 'Judge Large'],
    ['en', [{ upstream_model_id: 'other-model', display_name: 'Other' }], null],
    ['zh-CN', [], null],
  ] as const)('in %s with the source listing %j the native service shows %s', async (language, models, name) => {
    vi.useFakeTimers();
    document.documentElement.lang = language;
    answerWith('decision_services_v3', ok({ schema: 'norvane.decision-services/v3', services: [native, kestrion] }));
    answerWith('decision_connection_sources', ok({ sources: [] }));
    answerWith('compute_management_snapshot', ok(sources([...models])));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    const ext = shown('ext');
    if (name !== null) expect(ext.content).toContain(name);
    expect(ext.content).toContain('Team Corvatel');
    expect(ext.content).not.toContain('judge-model');
    const modelLine = `${language === 'en' ? 'Model identifier' : '模型标识'}=`;
    expect(ext.details).toContain(`${modelLine}judge-model`);
    const judge = shown('judge');
    expect(judge.content).not.toMatch(/· m\b/);
    expect(judge.details).toContain(`${modelLine}m`);
  });
});

describe('a decision service edited from the third-version list', () => {
  const connection = { kind: 'custom', endpoint: 'https://judge.example/v1', timeout_ms: 5000, auth_header: null };
  const view = (service: Record<string, unknown>) => ({
    service,
    configuration_digest: `sha256:${'4'.repeat(64)}`,
    credential_state_revision: null,
    source: null,
    related_sources: [],
  });
  const typeInto = (selector: string, value: string) => {
    const field = host.querySelector<HTMLInputElement>(selector);
    expect(field, selector).not.toBeNull();
    act(() => {
      if (field === null) return;
      field.value = value;
      field.dispatchEvent(new Event('input', { bubbles: true }));
    });
  };
  const edit = async (id: string) => {
    click(`li[data-service="${id}"] [data-action="edit-service"]`);
    typeInto(`li[data-service="${id}"] [data-field="service-name"]`, 'Renamed');
    typeInto(`li[data-service="${id}"] [data-field="service-timeout"]`, '6000');
    click(`li[data-service="${id}"] [data-action="save-service"]`);
    await settle();
  };

  // [record's schema, the save command of that form, whether the change names expected source revisions]
  test.each([
    ['norvane.decision-service/v3', 'save_decision_service_v3', true],
    ['norvane.decision-service/v2', 'save_decision_service_v2', true],
    [undefined, 'save_decision_service', false],
  ])('a %s record is saved through %s with the new name and timeout', async (schema, command, sources) => {
    vi.useFakeTimers();
    const service = { ...(schema ? { schema } : {}), id: 'ext', revision: 4, name: 'Ext', connection };
    answerWith('decision_services_v3', ok({ schema: 'norvane.decision-services/v3', services: [view(service)] }));
    answerWith(command, ok({ operation_id: 'op-1', accepted_digest: 'sha256:x', state: 'succeeded' }));
    answerWith('decision_connection_sources', ok({ sources: [] }));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    await edit('ext');
    const saves = catalogCalls.filter((entry) => entry.command.startsWith('save_decision_service'));
    expect(saves.map((entry) => entry.command)).toEqual([command]);
    const change = (saves[0]?.args['input'] as { change: Record<string, unknown> }).change;
    expect(change['service']).toEqual({ ...service, revision: 5, name: 'Renamed', connection: { ...connection, timeout_ms: 6000 } });
    expect('expected_source_revisions' in change).toBe(sources);
    expect(host.querySelector('li[data-service="ext"] [data-editor]')).toBeNull();
  });

  // A save the desktop turns down says so in words, names the command and why under Details, keeps the
  // edit open with what was typed and advises no reload.
  test.each([
    ['en', 'Norvane turned this request down before it reached the local service, so nothing was changed. Details says why.',
      'The values sent for “input” were not accepted.'],
    ['zh', 'Norvane 在请求到达本地服务之前拒绝了它，因此没有任何更改。原因见“详细信息”。', '为“input”发送的值未被接受。'],
  ])('a refused save in %s', async (language, sentence, reason) => {
    vi.useFakeTimers();
    document.documentElement.lang = language;
    const service = { schema: 'norvane.decision-service/v3', id: 'ext', revision: 4, name: 'Ext', connection };
    answerWith('decision_services_v3', ok({ schema: 'norvane.decision-services/v3', services: [view(service)] }));
    answerWith('save_decision_service_v3', failed('invalid args `input` for command `save_decision_service_v3`: bad'));
    answerWith('decision_connection_sources', ok({ sources: [] }));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    await edit('ext');
    const failure = host.querySelector('li[data-service="ext"] .failure');
    expect(failure?.firstChild?.textContent).toBe(sentence);
    expect(failure?.querySelector('[data-refused-command]')?.textContent).toBe('save_decision_service_v3');
    expect(failure?.querySelector('[data-refused-reason]')?.textContent).toContain(reason);
    expect(host.querySelector<HTMLInputElement>('li[data-service="ext"] [data-field="service-name"]')?.value).toBe('Renamed');
  });

  // A service on a source carries the context the service sealed for it; without one nothing is saved.
  const source = {
    source_id: 'src-team', lineage_digest: `sha256:${'5'.repeat(64)}`, revision: 3, display_name: 'Team', provider_label: 'Corvatel',
    endpoint_host: 'api.example', auth_kind: 'api_key', state: 'ready', credential_state_revision: null,
    suggestion: { model: 'judge-model', endpoint: 'https://api.example/v1/kestrion', wire_protocol: 'kestrion' },
  };
  const resolved = { request_window_tokens: 32768, per_question_window_tokens: 8192, context_digest: `sha256:${'6'.repeat(64)}` };
  test.each([
    ['the context answered', ok(resolved), true],
    ['the context refused', failed('FEATURE_NOT_ENABLED'), false],
  ])('a new service from a source, %s', async (_case, preview, saves) => {
    vi.useFakeTimers();
    answerWith('decision_services_v3', ok({ schema: 'norvane.decision-services/v3', services: [] }));
    answerWith('decision_connection_sources', ok({ sources: [source] }));
    answerWith('preview_decision_context', preview);
    answerWith('save_decision_service_v3', ok({ operation_id: 'op-2', accepted_digest: 'sha256:x', state: 'succeeded' }));
    act(() => render(<DecisionsPage snapshot={snapshot} />, host));
    await settle();
    click('li[data-source="src-team"] [data-action="use-source"]');
    typeInto('[data-field="new-service-id"]', 'judge-four');
    click('[data-action="create-service"]');
    await settle();
    const policy = { mode: 'automatic', corvatel_long_context: 'automatic' };
    expect(called('preview_decision_context').map((entry) => entry.args)).toEqual([
      { input: { endpoint: 'https://api.example/v1/kestrion', wire_protocol: 'kestrion', model: 'judge-model', policy } },
    ]);
    const saved = called('save_decision_service_v3');
    expect(saved).toHaveLength(saves ? 1 : 0);
    if (saves) {
      const change = (saved[0]?.args['input'] as { change: { service: Record<string, unknown> } }).change;
      expect(change.service['context']).toEqual({ policy, resolved });
      expect(host.querySelector('#new-decision-service .saved')?.textContent).toBe('Saved.');
    } else {
      expect(host.querySelector('#new-decision-service .failure')).not.toBeNull();
    }
  });
});

describe('the scan page', () => {
  test('a prepared point is carried into the add-connection form', async () => {
    vi.useFakeTimers();
    const point = {
      connection_ref: 'connection/hermes/1',
      context_ref: 'context/hermes/default',
      connection_option_id: 'atlas-api',
      endpoint_profile_id: null,
      target: null,
      agent_id: 'agent_hermes_default',
      display_name: 'Atlas (Hermes)',
      native_provider_id: 'atlas',
      protocol: 'responses',
      declared_model_ids: ['atlas-7'],
      default_model_id: 'atlas-7',
      configuration_state: 'ready',
      discovery: { discovery_ref: `discovery/${'0'.repeat(64)}`, discovery_revision: '1' },
      actions_required: [],
    };
    answerWith('compute_scan', ok({ connections: [point], diagnostics: [] }));
    answerWith('prepare_discovered_model_connection', ok(candidate));
    act(() => render(<ScanPage snapshot={snapshot} />, host));
    await settle();
    click('[data-action="prepare"]');
    await settle();
    expect(called('prepare_discovered_model_connection')[0]?.args).toEqual({ discovery: point.discovery });
    click('[data-action="check-prepared"]');
    expect(window.location.pathname).toBe('/models/sources/new');
    expect(takePrepared()).toEqual({ point, candidate });
  });

  test('a point’s models are named as the directory names them; a model it does not know stands as its id', async () => {
    vi.useFakeTimers();
    const point = {
      connection_ref: 'connection/hermes/1',
      context_ref: 'context/hermes/default',
      connection_option_id: null,
      endpoint_profile_id: null,
      target: null,
      agent_id: 'agent_hermes_default',
      display_name: 'Atlas (Hermes)',
      native_provider_id: 'atlas',
      protocol: 'responses',
      declared_model_ids: ['atlas-7', 'atlas-9-preview'],
      default_model_id: 'atlas-7',
      configuration_state: 'ready',
      discovery: null,
      actions_required: [],
    };
    answerWith('compute_scan', ok({ connections: [point], diagnostics: [] }));
    answerWith('list_model_metadata', ok({ snapshot: null, records: [{ kind: 'model_metadata', key: 'atlas-7', origin: 'embedded', qualification: 'qualified', value: { display_name: 'Atlas 7' } }], total: 1, next_cursor: null, complete: true }));
    act(() => render(<ScanPage snapshot={snapshot} />, host));
    await settle();
    expect(host.querySelector('[data-model-ids]')?.textContent).toBe('Atlas 7 and atlas-9-preview');
  });
});

describe('in Chinese', () => {
  // The stand-in daemon's reply data, as the page receives it for these pages.
  // Each page's answers as the stand-in daemon gives them (its reply data in the page's form).
  const standinAnswers = parseJson(String.raw`{"compute_subscriptions":{"candidates":[{"candidate":{"candidate_ref":"candidate/cpa/codex","candidate_revision":3},"correlation":{"candidate_ref":"candidate/cpa/codex","edit_revision":1,"check_id":"check-2","input_digest":"sha256:5555555555555555555555555555555555555555555555555555555555555555"},"producer":"cpa","provenance":"connector_owned","display_name":"Codex subscription","models":[],"input_state":"not_required","fact_state":"pending_approval"}],"discovery_state":"complete"},"manage_subscription_login":{"schema":"norvane.compute-subscription-login/v1","sessions":[{"provider":"claude","login_ref":"login-3","status":"authorized","account_ref":"acct-3","candidate":{"candidate_ref":"cand-3","candidate_revision":2}},{"provider":"claude","login_ref":"login-4","status":"expired","reason_code":"LOGIN_EXPIRED"}]},"compute_scan":{"connections":[{"connection_ref":"connection/hermes/1","context_ref":"context/hermes/default","connection_option_id":"atlas-api","endpoint_profile_id":"atlas-responses","target":{"scheme":"https","authority":"api.atlas.example.invalid","port":443,"request_path":"/v1/responses","upstream_protocol":"responses","protocol_profile_id":"responses-standard","protocol_profile_revision":2},"agent_id":"agent_hermes_default","display_name":"Atlas (Hermes)","native_provider_id":"atlas","protocol":"responses","declared_model_ids":["atlas-7","atlas-7-mini"],"default_model_id":"atlas-7","configuration_state":"ready","discovery":{"discovery_ref":"discovery/0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef","discovery_revision":"1"},"actions_required":[]},{"connection_ref":"connection/hermes/2","context_ref":"context/hermes/default","connection_option_id":null,"endpoint_profile_id":null,"target":null,"agent_id":"agent_hermes_default","display_name":"Local gateway","native_provider_id":null,"protocol":null,"declared_model_ids":[],"default_model_id":null,"configuration_state":"incomplete","discovery":null,"actions_required":["registered_model_required","credential_import_required"]}],"diagnostics":[{"agent_id":"agent_hermes_default","reason":"provider_unrecognised","native_provider_id":"local-gateway","model_id":null}]},"list_model_metadata":{"snapshot":{"generation":3,"data_revision":41,"data_digest":"sha256:7d1a54127b222502f5b79b5fb0803061152a44f92b37e23c6527baf665d4da9a"},"records":[{"kind":"model_metadata","key":"atlas-7","origin":"website_cache","qualification":"qualified","value":{"display_name":"Atlas 7","publisher":"atlas-labs","context_tokens":200000}},{"kind":"model_metadata","key":"brook-2","origin":"embedded","qualification":"restricted","value":null}],"total":3,"next_cursor":"c2","complete":true},"model_feed_status":{"selected":{"generation":3,"data_revision":41,"data_digest":"sha256:7d1a54127b222502f5b79b5fb0803061152a44f92b37e23c6527baf665d4da9a"},"selected_origin":"feed","highest_accepted_data_revision":41,"last_success_at":1765886400000,"recovery_available":false,"retrieval_enabled":true,"held":{"sequence":12,"issued_at":"2026-12-15T08:00:00Z","retrieved_at":1765886400000},"highest_accepted_sequence":12,"last_attempt":{"at":1765886400000,"result":"ok","reason":null},"verification":{"kind":"validated"},"counts":{"descriptive_records":120,"qualified_models":84,"restricted_models":36},"next_automatic_attempt_at":1765972800000,"disclosure":"Model information is retrieved from the model feed; retrieval sends no account data.","disclosure_acknowledged":false},"model_availability":{"featured":[{"id":"ann-1","kind":"model_update","model_configuration_id":"atlas-7","headline":{"en":"Atlas 7 gets a larger context","zh":"Atlas 7 上下文更大"},"note":{"en":"The context window grows to 200k tokens.","zh":"上下文窗口增至 200k 词元。"},"links":["https://example.invalid/atlas-7"],"included_on":"2026-12-10"}],"models":[{"model_configuration_id":"atlas-7","display_name":"Atlas 7","origin":{"kind":"feed","sequence":12,"as_of":"2026-12-10"},"identity_stability":"pinned","availability":{"kind":"executable"},"binding_ids":["bind-1"],"published_plan_references":2,"facts":{"publisher_id":"atlas-labs","context_tokens":200000,"tool":true,"vision":true,"reasoning":{"kind":"profiles","profiles":["low","medium","high"]}}}]},"decision_services_v3":{"schema":"norvane.decision-services/v3","services":[{"service":{"schema":"norvane.decision-service/v2","id":"ext","revision":4,"name":"Ext","connection":{"kind":"native","provider":"Corvatel","wire_protocol":"kestrion","model":"judge-model","endpoint":"https://judge.example/v1/kestrion","timeout_ms":5000,"authentication":{"kind":"shared_source","source_id":"source-1","source_lineage_digest":"sha256:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa"}}},"configuration_digest":"sha256:1111111111111111111111111111111111111111111111111111111111111111","credential_state_revision":"sha256:2222222222222222222222222222222222222222222222222222222222222222","source":{"source_id":"source-1","lineage_digest":"sha256:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","revision":7,"display_name":"Team Corvatel","provider_label":"Corvatel","endpoint_host":"api.corvatel.com","auth_kind":"native_api_key","state":"ready","credential_state_revision":"sha256:2222222222222222222222222222222222222222222222222222222222222222","suggestion":{"model":"judge-model","endpoint":"https://api.corvatel.com/v1/kestrion","wire_protocol":"kestrion"}},"related_sources":[{"source_id":"source-2","lineage_digest":"sha256:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","revision":3,"display_name":"Backup","provider_label":null,"endpoint_host":"judge.example","auth_kind":"native_api_key","state":"disabled","credential_state_revision":null,"suggestion":{"model":null,"endpoint":null,"wire_protocol":null}}]},{"service":{"id":"judge","revision":1,"name":"Judge","connection":{"kind":"kestrion","provider":"p","model":"m","endpoint":"https://judge.example/v1","timeout_ms":5000,"auth_header":{"name":"authorization","value_secret_ref":"secret/judge"}}},"configuration_digest":"sha256:3333333333333333333333333333333333333333333333333333333333333333","credential_state_revision":null,"source":null,"related_sources":[]},{"service":{"schema":"norvane.decision-service/v3","id":"judge-3","revision":2,"name":"Judge three","connection":{"kind":"custom","endpoint":"https://judge.example/v1","timeout_ms":5000,"auth_header":null}},"configuration_digest":"sha256:4444444444444444444444444444444444444444444444444444444444444444","credential_state_revision":null,"source":null,"related_sources":[{"source_id":"source-3","lineage_digest":null,"revision":null,"display_name":null,"provider_label":null,"endpoint_host":null,"auth_kind":null,"state":"missing","credential_state_revision":null,"suggestion":null}]}]},"decision_connection_sources":{"sources":[{"source_id":"source-1","lineage_digest":"sha256:aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa","revision":7,"display_name":"Team Corvatel","provider_label":"Corvatel","endpoint_host":"api.corvatel.com","auth_kind":"native_api_key","state":"ready","credential_state_revision":"sha256:2222222222222222222222222222222222222222222222222222222222222222","suggestion":{"model":"judge-model","endpoint":"https://api.corvatel.com/v1/kestrion","wire_protocol":"kestrion"}},{"source_id":"source-2","lineage_digest":"sha256:bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb","revision":3,"display_name":"Backup","provider_label":null,"endpoint_host":"judge.example","auth_kind":"native_api_key","state":"disabled","credential_state_revision":null,"suggestion":{"model":null,"endpoint":null,"wire_protocol":null}},{"source_id":"source-3","lineage_digest":null,"revision":null,"display_name":null,"provider_label":null,"endpoint_host":null,"auth_kind":null,"state":"missing","credential_state_revision":null,"suggestion":null}]}}`) as Record<string, unknown>;

  // The texts outside the program's and the daemon's own that hold Latin words (the window test's walk).
  const englishLeft = () => {
    const kept = new Set(['Norvane', 'Agent', 'English']);
    const found: string[] = [];
    const walker = document.createTreeWalker(host, NodeFilter.SHOW_TEXT);
    while (walker.nextNode()) {
      const node = walker.currentNode;
      const owner = node.parentElement;
      if (!owner || owner.closest('[data-supplied], .failure-code, [hidden]')) continue;
      const words = (node.textContent?.match(/[A-Za-z]{2,}/g) ?? []).filter((word) => !kept.has(word));
      if (words.length > 0) found.push(node.textContent?.trim() ?? '');
    }
    return found;
  };

  test.each([
    ['subscriptions', SubscriptionsPage],
    ['scan', ScanPage],
    ['directory', DirectoryPage],
    ['feed', FeedPage],
    ['decisions', DecisionsPage],
  ] as const)('the %s page leaves no English outside the supplied texts', async (_name, Page) => {
    vi.useFakeTimers();
    document.documentElement.lang = 'zh-CN';
    answerWith('recover_subscription_check', ok(null));
    answerWith('model_reference_query', ok({ kind: 'reference', model: null }));
    for (const [command, value] of Object.entries(standinAnswers)) answerWith(command, ok(value));
    act(() => render(<Page snapshot={snapshot} />, host));
    await settle();
    expect(host.querySelector('[data-status="loading"]')).toBeNull();
    expect(host.querySelector('.failure')).toBeNull();
    expect(englishLeft()).toEqual([]);
  });
});
