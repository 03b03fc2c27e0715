import { expect, test } from 'vitest';

import type { ComputeManagementSnapshot, ComputeSource } from '../../client/models';
import { type SourceEdit, savedSourceChange, sourceChange } from './changes';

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
