import { assert, test } from 'vitest';

import {
  type CanonicalModel,
  type CapabilityOverrides,
  type CatalogModelEntry,
  type ConnectionOption,
  type FormModel,
  type ModelCatalog,
  catalogModelList,
  defaultDeclaration,
  endpointAddress,
  formModels,
  prefill,
} from './catalog-models';

const declared = <T>(value: T) => ({ value, basis: 'user_declared' });

function canonical(fields: Partial<CanonicalModel> = {}): CanonicalModel {
  return {
    model_key: 'm1',
    display_name: 'Model One',
    upstream_ids: ['m1-2026'],
    context_tokens: { state: 'known', value: 100000 },
    max_output_tokens: { state: 'known', value: 8192 },
    modalities: { text: 'supported' },
    capabilities: {},
    reasoning: { kind: 'toggle', profiles: [], default: null, note: null },
    ...fields,
  };
}

function catalog(fields: Partial<ModelCatalog> = {}) {
  return {
    access_products: [
      {
        product_key: 'p1',
        interfaces: [
          {
            interface_key: 'i1',
            protocol: 'openai-chat',
            base_url: 'https://api.test/v1/',
            request_path: '/chat/completions',
          },
        ],
        documented_upstream_model_ids: ['doc-1', 'old-1'],
      },
    ],
    canonical_models: [canonical()],
    endpoint_bindings: [
      {
        binding_key: 'b1',
        product_key: 'p1',
        model_key: 'm1',
        upstream_model_id: 'm1-2026',
        lifecycle: null,
        interface_candidates: ['i1'],
        capability_overrides: {},
      },
    ],
    ...fields,
  };
}

const option: ConnectionOption = {
  connection_option_id: 'o1',
  known_models: { 'z-built': 'Zed', 'a-built': 'Ay' },
  endpoints: [
    { base_url: 'https://other.test', request_path: 'x', protocol: 'chat_completions', stable_preference: 2 },
    { base_url: 'https://api.test/v1', request_path: 'chat/completions', protocol: 'chat_completions', stable_preference: 1 },
  ],
};

function found(list: CatalogModelEntry[], id: string): CatalogModelEntry {
  const entry = list.find((item) => item.upstream_model_id === id);
  assert.isDefined(entry, id);
  return entry!;
}

const ids = (list: CatalogModelEntry[]) => list.map((entry) => [entry.upstream_model_id, entry.source]);

test('endpoint address ignores trailing and leading slashes', () => {
  assert.strictEqual(endpointAddress('https://x/v1//', '//chat'), endpointAddress('https://x/v1', 'chat'));
  assert.strictEqual(endpointAddress('https://x/v1', 'chat'), 'https://x/v1/chat');
});

test('prefill limits', () => {
  const cases: [CapabilityOverrides | null, CanonicalModel, number, number][] = [
    [{ context_tokens: 0 }, canonical(), 200000, 8192],
    [{ max_output_tokens: 500000 }, canonical(), 100000, 100000],
    [{}, canonical({ context_tokens: { state: 'unknown', value: null } }), 200000, 8192],
    [{}, canonical({ max_output_tokens: { state: 'known', value: 1.5 } }), 100000, 32768],
    [{}, canonical({ context_tokens: { state: 'known', value: 2 ** 53 } }), 200000, 8192],
    [null, canonical(), 100000, 8192],
  ];
  for (const [overrides, model, context, output] of cases) {
    const result = prefill(model, overrides);
    assert.deepStrictEqual([result.context_tokens, result.max_output_tokens], [declared(context), declared(output)]);
  }
});

test('prefill flags', () => {
  const cases: [CapabilityOverrides, Record<string, string>, Record<string, string>, [boolean, boolean, boolean]][] = [
    [{}, { tool: 'conditional' }, {}, [true, false, true]],
    [{}, { tool: 'unsupported', streaming: 'unsupported' }, { image_input: 'supported' }, [false, true, false]],
    [{ tool: true, vision: false, streaming: true }, { tool: 'unsupported', streaming: 'unsupported' },
      { image_input: 'supported' }, [true, false, true]],
    [{ tool: null }, { tool: 'unsupported' }, { image: 'supported' }, [false, false, true]],
  ];
  for (const [overrides, capabilities, modalities, [tool, vision, streaming]] of cases) {
    const result = prefill(canonical({ capabilities, modalities }), overrides);
    assert.deepStrictEqual([result.tool, result.vision, result.streaming], [declared(tool), declared(vision), declared(streaming)]);
  }
});

test('prefill reasoning', () => {
  const cases: [CanonicalModel['reasoning'], string, unknown][] = [
    [{ kind: 'discrete', profiles: ['ultra', 'high'], default: 'high' }, '',
      { kind: 'discrete', parameter: 'reasoning_effort', profiles: ['high'], default_profile: 'high' }],
    [{ kind: 'discrete', profiles: ['low', 'ultra'], default: 'ultra' }, '',
      { kind: 'discrete', parameter: 'reasoning_effort', profiles: ['low'], default_profile: null }],
    [{ kind: 'adaptive-fixed-on', profiles: ['low', 'high'], default: null }, '',
      { kind: 'discrete', parameter: 'claude_adaptive_effort', profiles: ['low', 'high'], default_profile: null }],
    [{ kind: 'discrete-fixed-on', profiles: ['provider-default', 'high'] }, '', { kind: 'fixed', profile: 'provider-default' }],
    [{ kind: 'adaptive-fixed-on', profiles: ['ultra'] }, '', { kind: 'fixed', profile: 'provider-default' }],
    [{ kind: 'fixed-on', profiles: [] }, '', { kind: 'fixed', profile: 'provider-default' }],
    [{ kind: 'discrete', profiles: ['ultra'] }, '', { kind: 'toggle', parameter: 'enable_thinking' }],
    [{ kind: 'unsupported', profiles: [] }, '', { kind: 'fixed', profile: 'non-thinking' }],
    [{ kind: 'toggle', profiles: [] }, 'deepseek-platform', { kind: 'toggle', parameter: 'deepseek_thinking' }],
    [{ kind: 'toggle', profiles: [] }, 'deepseek', { kind: 'toggle', parameter: 'enable_thinking' }],
    [{ kind: 'budget', profiles: [] }, 'deepseek-platform', { kind: 'toggle', parameter: 'enable_thinking' }],
  ];
  for (const [reasoning, product, expected] of cases) {
    assert.deepStrictEqual(prefill(canonical({ reasoning }), {}, product).native_reasoning, declared(expected),
      JSON.stringify(reasoning));
  }
});

test('without a catalogue or an endpoint the list is the known models, sorted', () => {
  const expected = [['a-built', 'built_in'], ['z-built', 'built_in']];
  assert.deepStrictEqual(ids(catalogModelList(option, null)), expected);
  assert.deepStrictEqual(ids(catalogModelList({ ...option, endpoints: [] }, catalog())), expected);
  const models = formModels([], catalogModelList(option, undefined), false);
  assert.deepStrictEqual(models[0], { upstream_model_id: 'a-built', display_name: 'Ay', capabilities: defaultDeclaration() });
});

test('bindings and documented identifiers of the matched product join the list', () => {
  const list = catalogModelList(option, catalog());
  assert.deepStrictEqual(ids(list), [
    ['a-built', 'built_in'], ['z-built', 'built_in'],
    ['doc-1', 'product_metadata'], ['m1-2026', 'product_metadata'], ['old-1', 'product_metadata'],
  ]);
  const bound = found(list, 'm1-2026');
  assert.strictEqual(bound.display_name, 'Model One');
  assert.deepStrictEqual(bound.capability_prefill, prefill(canonical(), {}, 'p1'));
  assert.strictEqual(found(list, 'doc-1').capability_prefill, undefined);
});

test('a deprecated binding adds nothing and keeps its identifier out of the documented ones', () => {
  const base = catalog();
  const bindings = [
    ...base.endpoint_bindings!,
    { ...base.endpoint_bindings![0]!, upstream_model_id: 'old-1', lifecycle: 'deprecated' },
    { ...base.endpoint_bindings![0]!, upstream_model_id: 'new-1', lifecycle: 'deprecated' },
  ];
  const list = catalogModelList(option, { ...base, endpoint_bindings: bindings });
  assert.deepStrictEqual(ids(list).map(([id]) => id), ['a-built', 'z-built', 'doc-1', 'm1-2026']);
});

test('an interface matches only by protocol and a present address', () => {
  const product = catalog().access_products![0]!;
  const face = product.interfaces![0]!;
  const variants = [
    { ...face, protocol: 'openai-responses' },
    { ...face, base_url: undefined, base_url_template: 'https://api.test/v1' },
    { ...face, request_path: '' },
    { ...face, base_url: 'https://api.test/v2' },
  ];
  for (const variant of variants) {
    const products = [{ ...product, interfaces: [variant] }];
    assert.deepStrictEqual(ids(catalogModelList(option, catalog({ access_products: products }))).map(([id]) => id),
      ['a-built', 'z-built'], JSON.stringify(variant));
  }
});

test('a known model named by a binding keeps its name and source and takes the prefill', () => {
  const known = { ...option, known_models: { 'm1-2026': 'Built in' } };
  const entry = found(catalogModelList(known, catalog()), 'm1-2026');
  assert.deepStrictEqual([entry.display_name, entry.source], ['Built in', 'built_in']);
  assert.deepStrictEqual(entry.capability_prefill, prefill(canonical(), {}, 'p1'));
});

test('the last canonical model of a shared key serves a binding', () => {
  const second = canonical({ display_name: 'Second', context_tokens: { state: 'known', value: 5000 } });
  const entry = found(catalogModelList(option, catalog({ canonical_models: [canonical(), second] })), 'm1-2026');
  assert.strictEqual(entry.display_name, 'Second');
  assert.deepStrictEqual(entry.capability_prefill?.context_tokens, declared(5000));
});

test('entries left without a prefill match upstream identifiers ignoring case', () => {
  const known = { ...option, known_models: { 'DOC-1': 'Doc' } };
  const models = [canonical(), canonical({ model_key: 'm2', upstream_ids: ['doc-1'], capabilities: { tool: 'unsupported' } })];
  const list = catalogModelList(known, catalog({ canonical_models: models }));
  const entry = found(list, 'DOC-1');
  assert.deepStrictEqual(entry.capability_prefill, prefill(models[1]!));
  assert.strictEqual(entry.capability_prefill?.tool.value, false);
});

test('choosing replaces the form models, customizing keeps them and appends the new ones', () => {
  const list = catalogModelList(option, catalog());
  const current: FormModel[] = [{ upstream_model_id: 'doc-1', display_name: 'Mine', capabilities: null }];
  assert.deepStrictEqual(formModels(current, list, false).map((model) => model.upstream_model_id),
    ['a-built', 'z-built', 'doc-1', 'm1-2026', 'old-1']);
  const kept = formModels(current, list, true);
  assert.deepStrictEqual(kept.map((model) => [model.upstream_model_id, model.display_name]),
    [['doc-1', 'Mine'], ['a-built', 'Ay'], ['z-built', 'Zed'], ['m1-2026', 'Model One'], ['old-1', 'old-1']]);
  assert.deepStrictEqual(kept[3].capabilities, prefill(canonical(), {}, 'p1'));
});
