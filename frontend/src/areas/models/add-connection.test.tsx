// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { LosslessNumber, parseJson, writeJson } from '../../client/json';
import { eventually } from '../../testing/eventually';
import { AddConnectionPage } from './add-connection';
import { holdPrepared } from './prepared';

const addCatalog = {
  product_release: '2026.12',
  catalog_binding_id: 'binding-main',
  release_sequence: 42,
  connector_registry_digest: 'sha256:1',
  model_data_digest: 'sha256:2',
  cross_reference_digest: 'sha256:3',
};

const addAnswers: Record<string, unknown> = {
  compute_connection_options: {
    schema: 'norvane.compute-connection-options/v1',
    catalog: addCatalog,
    options: [
      {
        connection_option_id: 'atlas-api',
        display_name: 'Atlas API',
        endpoints: [{ protocol: 'responses', base_url: 'http://api.atlas.example', request_path: '/v1/responses', stable_preference: 1 }],
        known_models: { 'atlas-7': 'Atlas 7', 'atlas-7-mini': 'Atlas 7 Mini' },
        model_configuration_ids: ['atlas-7'],
      },
    ],
  },
  compute_management_snapshot: { schema: 's', revisions: { target: new LosslessNumber('18446744073709551615') }, sources: [] },
  register_protected_model_input: { input_candidate: { candidate_ref: 'input/1', candidate_revision: 1 } },
  check_registered_model_connection_v2: {
    check: {
      candidate: {
        candidate: { candidate_ref: 'candidate/1', candidate_revision: 2 },
        display_name: 'Atlas API',
        models: [{ model_ref: 'model/atlas-7', upstream_model_id: 'atlas-7', display_name: 'Atlas 7', selectable: true }],
      },
      reachability: 'reachable',
      authentication: 'verified',
      directory: 'available',
      protocol: 'selected',
      inference: 'failed',
      issues: [{ code: 'TOOL_CALL_NOT_VERIFIED' }],
    },
    network: {
      policy: { mode: 'direct' },
      expected_network_revision: 0,
      route: { mode: 'direct', route: 'direct', reason: 'policy_direct', destination: 'api.atlas.example:80', failure: null },
    },
    failure: null,
  },
  preview_compute_save_v4: {
    spec: { command_id: 'compute.save' },
    accept_digest: 'sha256:accept',
    expected_revisions: { target: 18446744073709551615 },
    changes: [{ resource_kind: 'compute_source', resource_id: 'source-1', action: 'create' }],
  },
  apply_compute_save: { result: {}, operation: { operation_id: 'op-1' } },
  get_compute_save_result: { disposition: 'saved', source_id: 'source-1', saved_revision: 6 },
  release_protected_model_input: null,
};
addAnswers['check_model_connection_v2'] = addAnswers['check_registered_model_connection_v2'];

let addSent: { command: string; text: string }[] = [];

beforeEach(() => {
  addSent = [];
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, argumentsText?: string) => {
      addSent.push({ command, text: argumentsText ?? '' });
      return { ok: true, text: writeJson(addAnswers[command] ?? null) };
    },
  };
});

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
});

function addField(selector: string): HTMLInputElement {
  const element = document.querySelector<HTMLInputElement>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  return element;
}

function addEnter(selector: string, value: string, event = 'input') {
  const element = addField(selector);
  element.value = value;
  element.dispatchEvent(new Event(event, { bubbles: true }));
}

function addClick(selector: string) {
  addField(selector).click();
}

describe('adding an API connection', () => {
  test('prefills, checks with a registered key, warns before plain http, and saves without the key text', async () => {
    render(<AddConnectionPage />, document.body);
    await eventually(() => addField('#connection-option option[value="atlas-api"]'));
    addEnter('#connection-option', 'atlas-api', 'change');
    await eventually(() => addField('[data-model="atlas-7-mini"]'));
    expect(addField('#connection-name').value).toBe('Atlas API');

    addEnter('#connection-key', 'sk-typed-secret');
    const check = addField('[data-action="check-connection"]') as unknown as HTMLButtonElement;
    // The address is plain http on another computer: the key waits for the user's consent.
    expect(check.disabled).toBe(true);
    addField('#connection-plain-http').click();
    await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    addClick('[data-action="check-connection"]');

    await eventually(() => addField('[data-stage="inference"]'));
    expect(
      [...document.querySelectorAll('[data-stage]')].map((stage) => [stage.getAttribute('data-stage'), stage.getAttribute('data-mark')]),
    ).toEqual([
      ['reachability', 'passed'],
      ['authentication', 'passed'],
      ['directory', 'passed'],
      ['protocol', 'passed'],
      ['inference', 'problem'],
    ]);
    expect(addField('#connection-key').value).toBe('');

    addClick('[data-action="save-connection"]');
    await eventually(() => addField('[data-action="apply-save"]'));
    addClick('[data-action="apply-save"]');
    await eventually(() => addField('[data-saved="saved"]'));

    expect(addSent.map((entry) => entry.command)).toEqual([
      'compute_connection_options',
      'compute_management_snapshot',
      'register_protected_model_input',
      'check_registered_model_connection_v2',
      'preview_compute_save_v4',
      'apply_compute_save',
      'get_compute_save_result',
    ]);
    // The key goes out once, to be registered; every later call names the input only.
    expect(addSent.filter((entry) => entry.text.includes('sk-typed-secret')).map((entry) => entry.command)).toEqual([
      'register_protected_model_input',
    ]);
    const checked = parseJson(addSent[3]?.text ?? '') as { request: { request: Record<string, unknown>; network_edit: unknown } };
    expect(checked.request.request['input_candidate']).toEqual({ candidate_ref: 'input/1', candidate_revision: 1 });
    expect(checked.request.request['inference_model_id']).toBe('atlas-7');
    expect(checked.request.network_edit).toEqual({ expected_network_revision: 0, policy: { mode: 'direct' } });
    // The revision above 2^53 goes back with the same digits.
    expect(addSent[4]?.text).toContain('"expected_revisions":{"target":18446744073709551615}');
    expect(addSent[4]?.text).toContain('"key_edits":[{"action":"add","input_candidate":{"candidate_ref":"input/1","candidate_revision":1}}]');
  });

  test('a registered key that is never saved is released when the form is left', async () => {
    render(<AddConnectionPage />, document.body);
    await eventually(() => addField('#connection-option option[value="atlas-api"]'));
    addEnter('#connection-option', 'atlas-api', 'change');
    await eventually(() => addField('#connection-key'));
    addEnter('#connection-key', 'sk-typed-secret');
    addField('#connection-plain-http').click();
    await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    addClick('[data-action="check-connection"]');
    await eventually(() => addField('[data-stage="inference"]'));

    render(null, document.body);
    await eventually(() => expect(addSent.at(-1)?.command).toBe('release_protected_model_input'));
    expect(parseJson(addSent.at(-1)?.text ?? '')).toEqual({ input: { candidate_ref: 'input/1', candidate_revision: 1 } });
  });

  test('a service typed by hand is checked as a draft; without a key nothing is registered', async () => {
    render(<AddConnectionPage />, document.body);
    await eventually(() => addField('#connection-option option[value="__custom"]'));
    addEnter('#connection-option', '__custom', 'change');
    await eventually(() => addField('#custom-base-url'));
    addEnter('#custom-name', 'Local box');
    addEnter('#custom-base-url', ' http://127.0.0.1:8080 ');
    addEnter('#custom-authentication', 'none', 'change');
    addEnter('#custom-model-id', 'qwen3');
    await eventually(() => expect((addField('[data-action="add-model"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    addClick('[data-action="add-model"]');
    await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    expect(document.querySelector('#connection-key')).toBeNull();
    addClick('[data-action="check-connection"]');
    await eventually(() => addField('[data-stage="inference"]'));

    expect(addSent.map((entry) => entry.command)).not.toContain('register_protected_model_input');
    const sent = parseJson(addSent.find((entry) => entry.command === 'check_model_connection_v2')?.text ?? '') as {
      request: { request: { draft: Record<string, unknown>; input_candidate?: unknown } };
    };
    expect(sent.request.request.input_candidate).toBeUndefined();
    expect(sent.request.request.draft).toMatchObject({
      inference_model_id: 'qwen3',
      display_name: 'Local box',
      base_url: 'http://127.0.0.1:8080',
      base_kind: 'api_root',
      protocol: 'chat_completions',
      authentication: { kind: 'none' },
      models: [{ upstream_model_id: 'qwen3', membership: 'user_declared', catalog_configuration_id: null }],
    });
  });

  test('a connection prepared from a scan opens on its option with its name and models, and its check continues the candidate', async () => {
    holdPrepared({
      point: { connection_option_id: 'atlas-api', agent_id: 'agent_hermes_default', default_model_id: 'atlas-7' } as never,
      candidate: {
        candidate: { candidate_ref: 'candidate/native/hermes', candidate_revision: 1 },
        display_name: 'Atlas (Hermes)',
        models: [
          { model_ref: 'model/atlas-7', upstream_model_id: 'atlas-7', display_name: 'Atlas 7', selectable: true },
          { model_ref: 'model/atlas-x', upstream_model_id: 'atlas-x', display_name: 'Atlas X', selectable: true },
        ],
      } as never,
    });
    render(<AddConnectionPage />, document.body);
    await eventually(() => addField('[data-model="atlas-x"]'));
    expect(addField('#prepared-connection').getAttribute('data-candidate')).toBe('candidate/native/hermes');
    expect(addField('#connection-option').value).toBe('atlas-api');
    expect(addField('#connection-name').value).toBe('Atlas (Hermes)');
    expect([...document.querySelectorAll<HTMLInputElement>('[data-model] > label > input[type="checkbox"]')].map((box) => box.checked)).toEqual([
      true,
      false,
      true,
    ]);

    addEnter('#connection-key', 'sk-typed-secret');
    addField('#connection-plain-http').click();
    await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    addClick('[data-action="check-connection"]');
    await eventually(() => addField('[data-stage="inference"]'));
    const checked = parseJson(addSent.find((entry) => entry.command === 'check_registered_model_connection_v2')?.text ?? '') as {
      request: { request: Record<string, unknown> };
    };
    expect(checked.request.request).toMatchObject({
      connection_option_id: 'atlas-api',
      display_name: 'Atlas (Hermes)',
      candidate_ref: 'candidate/native/hermes',
      models: [{ upstream_model_id: 'atlas-7' }, { upstream_model_id: 'atlas-x', membership: 'user_declared' }],
    });

    expect(checked.request.request).not.toHaveProperty('existing_source_id');

    // Starting from an empty form leaves the prepared candidate behind.
    addClick('[data-action="dismiss-prepared"]');
    await eventually(() => expect(document.querySelector('#prepared-connection')).toBeNull());
    expect(addField('#connection-option').value).toBe('');
    addEnter('#connection-option', 'atlas-api', 'change');
    await eventually(() => expect(addField('#connection-name').value).toBe('Atlas API'));
  });

  test('a connection prepared for a source already saved is checked as an update of that source', async () => {
    const saved = { source_id: 'src-atlas', revision: new LosslessNumber('18446744073709551615'), display_name: 'Atlas at work' };
    addAnswers['compute_management_snapshot'] = { schema: 's', revisions: { target: 7 }, sources: [saved] };
    try {
      holdPrepared({
        point: { connection_option_id: 'atlas-api', agent_id: 'agent_hermes_default', default_model_id: 'atlas-7' } as never,
        candidate: {
          candidate: { candidate_ref: 'candidate/native/hermes', candidate_revision: 1 },
          display_name: 'Atlas (Hermes)',
          existing_source_id: 'src-atlas',
          models: [{ model_ref: 'model/atlas-7', upstream_model_id: 'atlas-7', display_name: 'Atlas 7', selectable: true }],
        } as never,
      });
      render(<AddConnectionPage />, document.body);
      await eventually(() => expect(addField('#prepared-existing-source').textContent).toContain('Atlas at work'));
      addEnter('#connection-key', 'sk-typed-secret');
      addField('#connection-plain-http').click();
      await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
      addClick('[data-action="check-connection"]');
      await eventually(() => addField('[data-stage="inference"]'));
      const text = addSent.find((entry) => entry.command === 'check_registered_model_connection_v2')?.text ?? '';
      // The revision travels as the exact number it was read as.
      expect(text).toContain('"existing_source_id":"src-atlas","expected_source_revision":18446744073709551615');
    } finally {
      addAnswers['compute_management_snapshot'] = { schema: 's', revisions: { target: new LosslessNumber('18446744073709551615') }, sources: [] };
    }
  });

  // Until the saved sources are known, a connection the scan found saved cannot be told from a new one:
  // checked then, it would go out as new and its save would add the source a second time.
  test.each<[string, 'loading' | 'failed' | 'gone', string]>([
    ['while the sources are still loading', 'loading', '#prepared-source-waiting'],
    ['when the sources could not be read', 'failed', '#prepared-source-unreadable'],
    ['when its source is no longer saved', 'gone', '#prepared-source-gone'],
  ])('a connection prepared for a saved source is not offered for checking %s', async (_name, first, notice) => {
    const saved = { source_id: 'src-atlas', revision: 9, display_name: 'Atlas at work' };
    const listed = (sources: unknown[]) => ({ ok: true, text: writeJson({ schema: 's', revisions: { target: 7 }, sources }) });
    let release: (answer: { ok: boolean; text: string }) => void = () => undefined;
    const snapshots: Promise<{ ok: boolean; text: string }>[] = [
      first === 'loading'
        ? new Promise((resolve) => {
            release = resolve;
          })
        : Promise.resolve(first === 'failed' ? { ok: false, text: writeJson({ source: 'native', code: 'SNAPSHOT_UNAVAILABLE' }) } : listed([])),
      Promise.resolve(listed([saved])),
    ];
    const answer = window.__NORVANE__!.invokeText;
    window.__NORVANE__!.invokeText = (command: string, argumentsText?: string) => {
      if (command !== 'compute_management_snapshot') return answer(command, argumentsText);
      addSent.push({ command, text: argumentsText ?? '' });
      return snapshots.shift() ?? Promise.resolve(listed([saved]));
    };
    holdPrepared({
      point: { connection_option_id: 'atlas-api', agent_id: 'agent_hermes_default', default_model_id: 'atlas-7' } as never,
      candidate: {
        candidate: { candidate_ref: 'candidate/native/hermes', candidate_revision: 1 },
        display_name: 'Atlas (Hermes)',
        existing_source_id: 'src-atlas',
        models: [{ model_ref: 'model/atlas-7', upstream_model_id: 'atlas-7', display_name: 'Atlas 7', selectable: true }],
      } as never,
    });
    render(<AddConnectionPage />, document.body);
    await eventually(() => addField('#connection-option option[value="atlas-api"]'));
    await eventually(() => addField(notice));
    expect(addField('#connection-option').value).toBe('atlas-api');
    expect(document.querySelector('#connection-name')).toBeNull();
    expect(document.querySelector('[data-action="check-connection"]')).toBeNull();

    if (first === 'gone') {
      // Starting over offers the option as a new connection.
      addClick('[data-action="dismiss-prepared"]');
      await eventually(() => expect(document.querySelector(notice)).toBeNull());
      return;
    }
    if (first === 'loading') release(listed([saved]));
    else addClick('[data-action="reread-sources"]');
    // Once the source is known the form opens, and its check updates that source.
    await eventually(() => expect(addField('#prepared-existing-source').textContent).toContain('Atlas at work'));
    expect(document.querySelector(notice)).toBeNull();
    addEnter('#connection-key', 'sk-typed-secret');
    addField('#connection-plain-http').click();
    await eventually(() => expect((addField('[data-action="check-connection"]') as unknown as HTMLButtonElement).disabled).toBe(false));
    addClick('[data-action="check-connection"]');
    await eventually(() => addField('[data-stage="inference"]'));
    const text = addSent.find((entry) => entry.command === 'check_registered_model_connection_v2')?.text ?? '';
    expect(text).toContain('"existing_source_id":"src-atlas","expected_source_revision":9');
  });
});
