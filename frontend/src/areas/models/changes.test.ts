import { describe, expect, test } from 'vitest';

import { LosslessNumber, writeJson } from '../../client/json';
import type { CandidateView, ComputeManagementSnapshot, ComputeSource, KeyEdit, ManagedKey } from '../../client/models';
import {
  type SourceEdit,
  appendModelsChange,
  currentKeyMasks,
  keyStateEdits,
  keysInOrder,
  modelsToAdd,
  moveKey,
  savedSourceChange,
  sourceChange,
} from './changes';

const changeSnapshot = { schema: 's', revisions: { target: 42 }, sources: [] } as ComputeManagementSnapshot;
const changeSource = {
  source_id: 'src-alpha',
  revision: 5,
  display_name: 'Alpha API',
  state: 'ready',
  models: [
    { model_ref: 'model/a', upstream_model_id: 'a', display_name: 'A' },
    { model_ref: 'model/b', upstream_model_id: 'b', display_name: 'B' },
  ],
} as ComputeSource;

const changeBase = {
  schema: 'norvane.compute-management-change/v2',
  subject: { kind: 'saved_source', source_id: 'src-alpha' },
  expected_revisions: { target: 42 },
};

test.each<[SourceEdit, object]>([
  [{ kind: 'rename', name: 'Team' }, { selected_model_refs: [], intent: 'save_ready', edit: { action: 'rename', display_name: 'Team' } }],
  [{ kind: 'delete' }, { selected_model_refs: [], intent: 'save_ready', edit: { action: 'delete' } }],
  [{ kind: 'remove_models', modelRefs: ['model/b'] }, { selected_model_refs: ['model/b'], intent: 'save_ready', edit: { action: 'remove_models' } }],
  [{ kind: 'disable' }, { selected_model_refs: ['model/a', 'model/b'], intent: 'save_disabled' }],
  [{ kind: 'enable' }, { selected_model_refs: ['model/a', 'model/b'], intent: 'save_ready' }],
])('%j changes a saved source as %j', (edit, expected) => {
  expect(sourceChange(changeSnapshot, changeSource, edit)).toEqual({ ...changeBase, ...expected });
});

test('a key change keeps the source as it is, models and state', () => {
  const remove = { action: 'remove', key_id: 'key-1', expected_generation: 2 } as const;
  expect(savedSourceChange(changeSnapshot, { ...changeSource, state: 'disabled' }, [remove])).toEqual({
    ...changeBase,
    selected_model_refs: ['model/a', 'model/b'],
    intent: 'save_disabled',
    key_edits: [remove],
  });
});

const changeCandidate = {
  candidate: { candidate_ref: 'candidate/alpha', candidate_revision: 3 },
  display_name: 'Alpha API',
  models: [
    { model_ref: 'cand/a', upstream_model_id: 'a', display_name: 'A', selectable: true },
    { model_ref: 'cand/c', upstream_model_id: 'c', display_name: 'C', selectable: true },
    { model_ref: 'cand/d', upstream_model_id: 'd', display_name: 'D', selectable: false },
    { model_ref: 'cand/e', upstream_model_id: 'e', display_name: 'E', selectable: true },
  ],
} as CandidateView;

test('models are added through the source\'s candidate: only new selectable models are offered, and no key edit goes with them', () => {
  expect(modelsToAdd(changeSource, changeCandidate).map((model) => model.model_ref)).toEqual(['cand/c', 'cand/e']);
  expect(appendModelsChange(changeSnapshot, { ...changeSource, state: 'disabled' }, changeCandidate, ['cand/c'])).toEqual({
    schema: 'norvane.compute-management-change/v2',
    subject: { kind: 'candidate', candidate: { candidate_ref: 'candidate/alpha', candidate_revision: 3 } },
    expected_revisions: { target: 42 },
    selected_model_refs: ['cand/c'],
    intent: 'save_disabled',
    edit: { action: 'append_models' },
  });
});

test('a candidate\'s validation goes with the added models, its revision as exact decimal text', () => {
  const validated = {
    ...changeCandidate,
    validation: { approval_operation: { operation_id: 'op-1' }, validation_ref: 'v-1', validation_revision: new LosslessNumber('18446744073709551615') },
  } as CandidateView;
  expect(writeJson(appendModelsChange(changeSnapshot, changeSource, validated, ['cand/e']).validation)).toBe(
    '{"approval_operation":{"operation_id":"op-1"},"validation_ref":"v-1","validation_revision":"18446744073709551615"}',
  );
});

const changeKeys: ManagedKey[] = [
  { key_id: 'key-2', generation: 7, fingerprint_hint: '…b', ordinal: 1, enabled: false },
  { key_id: 'key-1', generation: new LosslessNumber('9007199254740993') as never, fingerprint_hint: '…a', ordinal: 0, enabled: true },
  { key_id: 'key-3', generation: 1, fingerprint_hint: '…c', ordinal: 2, enabled: true },
];

test('keys are shown in the order they are tried', () => {
  expect(keysInOrder({ ...changeSource, keys: changeKeys }).map((key) => key.key_id)).toEqual(['key-1', 'key-2', 'key-3']);
  expect(keysInOrder(changeSource)).toEqual([]);
});

test.each<[string, -1 | 1, string[]]>([
  ['key-2', -1, ['key-2', 'key-1', 'key-3']],
  ['key-2', 1, ['key-1', 'key-3', 'key-2']],
  ['key-1', -1, ['key-1', 'key-2', 'key-3']],
  ['key-3', 1, ['key-1', 'key-2', 'key-3']],
  ['key-9', 1, ['key-1', 'key-2', 'key-3']],
])('moving %s by %i gives %j', (key, step, expected) => {
  expect(moveKey(['key-1', 'key-2', 'key-3'], key, step)).toEqual(expected);
});

describe('key edits from the edited keys', () => {
  const ordered = keysInOrder({ ...changeSource, keys: changeKeys });
  const saved = { 'key-1': true, 'key-2': false, 'key-3': true };
  test.each<[string, Record<string, boolean>, string[], KeyEdit[]]>([
    ['nothing changed', saved, ['key-1', 'key-2', 'key-3'], []],
    [
      'one key turned on',
      { ...saved, 'key-2': true },
      ['key-1', 'key-2', 'key-3'],
      [{ action: 'set_enabled', key_id: 'key-2', expected_generation: 7, enabled: true }],
    ],
    ['a new order', saved, ['key-3', 'key-1', 'key-2'], [{ action: 'set_order', key_ids: ['key-3', 'key-1', 'key-2'] }]],
    [
      'a key turned off and the order changed: the switch first, then the whole order',
      { ...saved, 'key-3': false },
      ['key-2', 'key-1', 'key-3'],
      [
        { action: 'set_enabled', key_id: 'key-3', expected_generation: 1, enabled: false },
        { action: 'set_order', key_ids: ['key-2', 'key-1', 'key-3'] },
      ],
    ],
  ])('%s', (_name, enabled, order, expected) => {
    expect(keyStateEdits(ordered, enabled, order)).toEqual(expected);
  });

  test('a generation above 2^53 goes back with the same digits', () => {
    expect(writeJson(keyStateEdits(ordered, { ...saved, 'key-1': false }, ['key-1', 'key-2', 'key-3']))).toBe(
      '[{"action":"set_enabled","key_id":"key-1","expected_generation":9007199254740993,"enabled":false}]',
    );
  });
});

describe('currentKeyMasks', () => {
  const mask = (key_id: string, generation: number, masked_key: string) => ({ key_id, generation, masked_key });
  const held = (...keys: [string, number][]) => ({
    keys: keys.map(([key_id, generation], ordinal) => ({ key_id, generation, fingerprint_hint: '', ordinal, enabled: true })),
  });
  test.each([
    ['a key left behind by its own new generation shows once, as the one held',
      [mask('key-1', 1, 'old'), mask('key-1', 2, 'new'), mask('key-2', 0, 'other')], held(['key-1', 2], ['key-2', 0]), ['new', 'other']],
    ['the held generation wins even when listed first',
      [mask('key-1', 2, 'new'), mask('key-1', 1, 'old')], held(['key-1', 2]), ['new']],
    ['without the source\'s keys the latest generation shows',
      [mask('key-1', 1, 'old'), mask('key-1', 3, 'newest'), mask('key-1', 2, 'new')], { keys: [] }, ['newest']],
    ['keys of one generation each stay as listed',
      [mask('key-2', 0, 'b'), mask('key-1', 0, 'a')], held(['key-1', 0], ['key-2', 0]), ['b', 'a']],
  ])('%s', (_name, masks, source, shown) => {
    expect(currentKeyMasks(masks, source).map((entry) => entry.masked_key)).toEqual(shown);
  });
});
