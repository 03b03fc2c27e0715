// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, test, vi } from 'vitest';

import { resetFeaturesOffForTesting } from '../../client/features-off';
import { parseJson, writeJson } from '../../client/json';
import type { ComputeManagementSnapshot, ComputeSource } from '../../client/models';
import { eventually } from '../../testing/eventually';
import { hasUnsavedWork, resetUnsavedWorkForTesting } from '../../unsaved-work';
import { AppendModelsSection } from './append-models';
import { DefaultsSection } from './defaults';
import { KeyStateSection } from './key-state';
import { PricesSection } from './source-money';

const formsSource = {
  source_id: 'src-alpha',
  revision: 5,
  display_name: 'Alpha API',
  state: 'ready',
  models: [{ model_ref: 'model/alpha-large', binding_id: 'binding-1', upstream_model_id: 'alpha-large', display_name: 'Alpha Large' }],
  keys: [
    { key_id: 'key-2', generation: 4, fingerprint_hint: '…c3d4', ordinal: 1, enabled: false, model_statuses: [] },
    { key_id: 'key-1', generation: 2, fingerprint_hint: '…a1b2', ordinal: 0, enabled: true, model_statuses: [] },
  ],
  actions: ['edit', 'append_models', 'add_key'],
} as ComputeSource;
const formsSnapshot = { schema: 's', revisions: { target: 12 }, sources: [formsSource] } as ComputeManagementSnapshot;

const formsAnswers: Record<string, unknown> = {
  check_saved_model_connection_v2: {
    check: {
      candidate: {
        candidate: { candidate_ref: 'candidate/alpha', candidate_revision: 9 },
        display_name: 'Alpha API',
        existing_source_id: 'src-alpha',
        models: [
          { model_ref: 'cand/alpha-large', upstream_model_id: 'alpha-large', display_name: 'Alpha Large', selectable: true },
          { model_ref: 'cand/alpha-mini', upstream_model_id: 'alpha-mini', display_name: 'Alpha Mini', selectable: true },
          { model_ref: 'cand/alpha-nano', upstream_model_id: 'alpha-nano', display_name: 'Alpha Nano', selectable: true },
          { model_ref: 'cand/alpha-old', upstream_model_id: 'alpha-old', display_name: 'Alpha Old', selectable: false },
        ],
      },
      reachability: 'reachable',
      authentication: 'verified',
      directory: 'available',
      protocol: 'selected',
      inference: 'passed',
    },
    network: null,
    failure: null,
  },
  compute_defaults: {
    source_id: 'src-alpha',
    source_revision: 5,
    revisions: { target: 13, dependencies: { 'compute-defaults': 3 } },
    reviewed_on: '2026-11-30',
    models: [
      {
        binding_id: 'binding-1',
        model_configuration_id: null,
        fields: {
          max_output_tokens: { saved_value: null, effective_value: 4096, intent: 'follow_metadata', origin: 'inferred', locator: null },
          native_reasoning: { saved_value: null, effective_value: null, intent: 'follow_metadata', origin: 'inferred', locator: null },
        },
        native_reasoning_reference: { kind: 'budget', parameter: 'thinking.budget', minimum_tokens: 1024, maximum_tokens: 8192, step_tokens: 1024 },
      },
    ],
  },
  preview_compute_save: { spec: { command_id: 'compute.save' }, accept_digest: 'sha256:a', expected_revisions: { target: 12 }, changes: [] },
  preview_compute_save_v3: {
    spec: { command_id: 'compute.save' },
    accept_digest: 'sha256:b',
    expected_revisions: { target: 13 },
    changes: [{ action: 'update', resource_kind: 'compute_source', resource_id: 'src-alpha' }],
  },
  apply_compute_save: { result: {}, operation: { operation_id: 'op-1' } },
  get_compute_save_result: { disposition: 'saved', source_id: 'src-alpha', saved_revision: 6 },
};

let formsSent: { command: string; args: Record<string, unknown> }[] = [];

beforeEach(() => {
  formsSent = [];
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, text?: string) => {
      formsSent.push({ command, args: parseJson(text ?? '{}') as Record<string, unknown> });
      return { ok: true, text: writeJson(formsAnswers[command] ?? null) };
    },
  };
});

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
  resetUnsavedWorkForTesting();
  resetFeaturesOffForTesting();
});

function formsElement<T extends HTMLElement = HTMLInputElement>(selector: string): T {
  const element = document.querySelector<T>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  return element;
}

function formsClick(selector: string) {
  formsElement<HTMLButtonElement>(selector).click();
}

function formsChange(selector: string, value: string) {
  const element = formsElement<HTMLInputElement | HTMLSelectElement>(selector);
  element.value = value;
  element.dispatchEvent(new Event('change', { bubbles: true }));
}

function formsSaved(command: string) {
  return formsSent.find((entry) => entry.command === command)?.args;
}

async function formsApply() {
  await eventually(() => formsElement('[data-action="apply-save"]'));
  formsClick('[data-action="apply-save"]');
  await eventually(() => formsElement('[data-saved="saved"]'));
}

describe('a saved source\'s forms', () => {
  test('keys are turned on, reordered and saved as one change, against the generations shown', async () => {
    const reload = vi.fn();
    render(<KeyStateSection snapshot={formsSnapshot} source={formsSource} reload={reload} />, document.body);
    expect([...document.querySelectorAll('[data-key-state]')].map((row) => row.getAttribute('data-key-state'))).toEqual(['key-1', 'key-2']);

    formsClick('[data-action="edit-key-state"]');
    await eventually(() => formsElement('[data-key-enabled="key-2"]'));
    expect(formsElement<HTMLButtonElement>('[data-action="preview-key-state"]').disabled).toBe(true);
    formsElement('[data-key-enabled="key-2"]').click();
    await eventually(() => formsElement('[data-key-up="key-2"]'));
    formsClick('[data-key-up="key-2"]');
    await eventually(() =>
      expect([...document.querySelectorAll('[data-key-state]')].map((row) => row.getAttribute('data-key-state'))).toEqual(['key-2', 'key-1']),
    );
    expect(formsElement<HTMLButtonElement>('[data-key-up="key-2"]').disabled).toBe(true);
    formsClick('[data-action="preview-key-state"]');
    await formsApply();

    expect(formsSaved('preview_compute_save')).toEqual({
      change: {
        schema: 'norvane.compute-management-change/v2',
        subject: { kind: 'saved_source', source_id: 'src-alpha' },
        expected_revisions: { target: 12 },
        selected_model_refs: ['model/alpha-large'],
        intent: 'save_ready',
        key_edits: [
          { action: 'set_enabled', key_id: 'key-2', expected_generation: 4, enabled: true },
          { action: 'set_order', key_ids: ['key-2', 'key-1'] },
        ],
      },
    });
    expect(reload).toHaveBeenCalled();
  });

  test('models are added from a fresh check of the source: only new ones are offered, in the provider\'s order', async () => {
    render(<AppendModelsSection snapshot={formsSnapshot} source={formsSource} reload={() => undefined} />, document.body);
    formsClick('[data-action="append-models"]');
    await eventually(() => formsElement('[data-append-choice="cand/alpha-nano"]'));
    expect([...document.querySelectorAll('[data-append]')].map((row) => row.getAttribute('data-append'))).toEqual(['cand/alpha-mini', 'cand/alpha-nano']);
    expect(formsSaved('check_saved_model_connection_v2')).toMatchObject({
      request: { request: { source_id: 'src-alpha', expected_source_revision: 5 }, network_edit: null },
    });

    formsElement('[data-append-choice="cand/alpha-nano"]').click();
    await eventually(() => expect(formsElement('[data-append-choice="cand/alpha-nano"]').checked).toBe(true));
    formsElement('[data-append-choice="cand/alpha-mini"]').click();
    await eventually(() => expect(formsElement<HTMLButtonElement>('[data-action="preview-append"]').disabled).toBe(false));
    formsClick('[data-action="preview-append"]');
    await formsApply();

    expect(formsSaved('preview_compute_save')).toEqual({
      change: {
        schema: 'norvane.compute-management-change/v2',
        subject: { kind: 'candidate', candidate: { candidate_ref: 'candidate/alpha', candidate_revision: 9 } },
        expected_revisions: { target: 12 },
        selected_model_refs: ['cand/alpha-mini', 'cand/alpha-nano'],
        intent: 'save_ready',
        edit: { action: 'append_models' },
      },
    });
  });

  test('a custom reasoning default starts from the documented control, is held to the output limit, and is saved by binding', async () => {
    render(<DefaultsSection snapshot={formsSnapshot} source={formsSource} />, document.body);
    await eventually(() => formsElement('[data-action="edit-defaults"]'));
    formsClick('[data-action="edit-defaults"]');
    await eventually(() => formsElement('[data-choice="native_reasoning"]'));
    formsChange('[data-choice="native_reasoning"]', 'custom');
    await eventually(() => formsElement('[data-custom="native_reasoning"] [data-fact="maximum_tokens"]'));
    expect(formsElement('[data-custom="native_reasoning"] [data-fact="reasoning-kind"]').value).toBe('budget');

    // The documented budget reaches 8192 tokens, above the 4096 the model answers with.
    expect(formsElement('[data-problem]').getAttribute('data-problem')).toBe('budget_above_output');
    expect(formsElement<HTMLButtonElement>('[data-action="preview-defaults"]').disabled).toBe(true);
    const maximum = formsElement('[data-custom="native_reasoning"] [data-fact="maximum_tokens"]');
    maximum.value = '4096';
    maximum.dispatchEvent(new Event('input', { bubbles: true }));
    await eventually(() => expect(formsElement<HTMLButtonElement>('[data-action="preview-defaults"]').disabled).toBe(false));
    formsClick('[data-action="preview-defaults"]');
    await eventually(() => expect(formsSaved('preview_compute_save_v3')).toBeDefined());

    const sent = formsSaved('preview_compute_save_v3') as { change: { expected_revisions: unknown }; defaultPreferences: unknown; apiLink: unknown };
    expect(sent.change.expected_revisions).toEqual({ target: 13, dependencies: { 'compute-defaults': 3 } });
    expect(sent.defaultPreferences).toEqual({
      'binding-1': {
        native_reasoning: {
          intent: 'custom',
          value: { kind: 'budget', parameter: 'thinking.budget', minimum_tokens: 1024, maximum_tokens: 4096, step_tokens: 1024 },
        },
      },
    });
    expect(sent.apiLink).toBeNull();
  });

  test('the defaults\' save preview names the source it changes', async () => {
    render(<DefaultsSection snapshot={formsSnapshot} source={formsSource} />, document.body);
    await eventually(() => formsElement('[data-action="edit-defaults"]'));
    formsClick('[data-action="edit-defaults"]');
    await eventually(() => formsElement('[data-choice="max_output_tokens"]'));
    formsChange('[data-choice="max_output_tokens"]', 'custom');
    await eventually(() => formsElement('[data-custom="max_output_tokens"]'));
    const limit = formsElement('[data-custom="max_output_tokens"]');
    limit.value = '2048';
    limit.dispatchEvent(new Event('input', { bubbles: true }));
    await eventually(() => expect(formsElement<HTMLButtonElement>('[data-action="preview-defaults"]').disabled).toBe(false));
    formsClick('[data-action="preview-defaults"]');
    await eventually(() => expect(formsElement('.save-changes li').textContent).toBe('Changes the source Alpha API'));
  });

  test('an edited default is unsaved work until it is given up', async () => {
    render(<DefaultsSection snapshot={formsSnapshot} source={formsSource} />, document.body);
    await eventually(() => formsElement('[data-action="edit-defaults"]'));
    formsClick('[data-action="edit-defaults"]');
    await eventually(() => formsElement('[data-choice="native_reasoning"]'));
    expect(hasUnsavedWork()).toBe(false);
    formsChange('[data-choice="native_reasoning"]', 'custom');
    await eventually(() => expect(hasUnsavedWork()).toBe(true));
    const cancel = [...document.querySelectorAll<HTMLButtonElement>('button')].find((button) => button.textContent === 'Cancel');
    cancel?.click();
    await eventually(() => expect(hasUnsavedWork()).toBe(false));
  });
});

describe('the key order and use', () => {
  const unhinted = {
    ...formsSource,
    keys: [
      { key_id: 'key-1', generation: 2, fingerprint_hint: '', ordinal: 0, enabled: true, model_statuses: [] },
      { key_id: 'key-2', generation: 0, fingerprint_hint: '', ordinal: 1, enabled: false, model_statuses: [] },
    ],
  } as ComputeSource;
  const masks = [
    { key_id: 'key-1', generation: 2, masked_key: 'sk-…9f1e' },
    { key_id: 'key-2', generation: 0, masked_key: 'sk-…77aa' },
  ];

  test.each([
    ['by the masked form the keys list shows', unhinted, masks, ['sk-…9f1e', 'sk-…77aa']],
    ['by its hint while the masked forms are not read', formsSource, [], ['…a1b2', '…c3d4']],
    ['by the masked form even where a hint is known', formsSource, masks, ['sk-…9f1e', 'sk-…77aa']],
  ])('names each key %s', (_case, source, keyMasks, names) => {
    render(<KeyStateSection snapshot={formsSnapshot} source={source} reload={vi.fn()} masks={keyMasks} />, document.body);
    const rows = [...document.querySelectorAll('[data-key-state]')];
    expect(rows.map((row) => row.querySelector('code')?.textContent)).toEqual(names);
    expect(rows.map((row) => row.textContent).join(' ')).not.toMatch(/key-\d/);
  });
});

describe('a price the service refuses', () => {
  test('stays in its form as typed, with the feature named, and the form is still unsaved work', async () => {
    formsAnswers['effective_price_query'] = {
      result: { items: [{ query_id: 'binding-1', quote: null, edit_context: { target_locator: { kind: 'binding', binding_id: 'binding-1' }, expected_source_revision: 5, expected_binding_revision: 2, expected_override_revision: 0 } }] },
      display_rates: null,
    };
    const refused = { ok: false, text: writeJson({ source: 'backend', envelope: { error: { code: 'FEATURE_NOT_ENABLED', retryable: false } } }) };
    const road = window.__NORVANE__!;
    const answer = road.invokeText;
    road.invokeText = (command: string, text?: string) => (command === 'preview_price_change' ? Promise.resolve(refused) : answer(command, text));
    render(<PricesSection source={formsSource} />, document.body);
    await eventually(() => formsElement('[data-action="edit-price"]'));
    formsClick('[data-action="edit-price"]');
    await eventually(() => formsElement('input[data-rate="output"]'));
    for (const [rate, value] of [['input_uncached', '1.25'], ['output', '10']] as const) {
      const input = formsElement(`input[data-rate="${rate}"]`);
      input.value = value;
      input.dispatchEvent(new Event('input', { bubbles: true }));
      await eventually(() => expect(formsElement(`input[data-rate="${rate}"]`).value).toBe(value));
    }
    await eventually(() => expect(formsElement<HTMLButtonElement>('[data-action="confirm-price"]').disabled).toBe(false));
    formsClick('[data-action="confirm-price"]');
    await eventually(() => formsElement('[data-action="apply-price"]'));
    formsClick('[data-action="apply-price"]');
    await eventually(() => formsElement('.price-editor [data-code="FEATURE_NOT_ENABLED"]'));
    expect(formsElement('.price-editor [data-code="FEATURE_NOT_ENABLED"]').textContent).toContain('Setting your own prices is not turned on');
    expect([formsElement('input[data-rate="input_uncached"]').value, formsElement('input[data-rate="output"]').value]).toEqual(['1.25', '10']);
    expect(hasUnsavedWork()).toBe(true);
    // Given up, the form goes; the service has said the feature is off, and the page says so before the
    // form opens again.
    expect(document.querySelector('[data-feature-off="prices"]')).toBeNull();
    [...document.querySelectorAll<HTMLButtonElement>('.price-editor button')].find((button) => button.textContent === 'Cancel')?.click();
    await eventually(() => formsElement('[data-feature-off="prices"]'));
    expect(formsElement('[data-action="edit-price"]')).not.toBeNull();
    delete formsAnswers['effective_price_query'];
  });
});
