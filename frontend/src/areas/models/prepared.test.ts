import { expect, test } from 'vitest';

import type { FormModel } from '../../catalog-models';
import { defaultDeclaration } from '../../catalog-models';
import type { CandidateView, ConnectionPoint } from '../../client/models-catalog';
import { type PreparedConnection, holdPrepared, preparedModels, preparedOptionId, takePrepared } from './prepared';

const preparedPoint = {
  connection_ref: 'connection/hermes/1',
  agent_id: 'agent_hermes_default',
  display_name: 'Atlas (Hermes)',
  connection_option_id: 'atlas-api',
  default_model_id: 'atlas-7',
  declared_model_ids: ['atlas-7', 'atlas-x'],
} as ConnectionPoint;

function preparedWith(models: { upstream_model_id: string; selectable: boolean }[], point: Partial<ConnectionPoint> = {}): PreparedConnection {
  return {
    point: { ...preparedPoint, ...point },
    candidate: {
      candidate: { candidate_ref: 'candidate/native/1', candidate_revision: 1 },
      display_name: 'Atlas (Hermes)',
      models: models.map((model) => ({ ...model, model_ref: `model/${model.upstream_model_id}`, display_name: model.upstream_model_id })),
    } as unknown as CandidateView,
  };
}

const preparedCatalog: FormModel[] = [
  { upstream_model_id: 'atlas-7', display_name: 'Atlas 7', capabilities: defaultDeclaration() },
  { upstream_model_id: 'atlas-7-mini', display_name: 'Atlas 7 Mini', capabilities: defaultDeclaration() },
];

test.each<[string, PreparedConnection, string[], string[]]>([
  [
    'the candidate\'s selectable models are chosen, its own models follow the catalogue\'s',
    preparedWith([
      { upstream_model_id: 'atlas-7', selectable: true },
      { upstream_model_id: 'atlas-x', selectable: true },
      { upstream_model_id: 'atlas-old', selectable: false },
    ]),
    ['atlas-7', 'atlas-7-mini', 'atlas-x', 'atlas-old'],
    ['atlas-7', 'atlas-x'],
  ],
  ['the configuration\'s default model when the candidate offers none', preparedWith([]), ['atlas-7', 'atlas-7-mini'], ['atlas-7']],
  ['nothing chosen when the default model is unknown', preparedWith([], { default_model_id: 'gone' }), ['atlas-7', 'atlas-7-mini'], []],
])('%s', (_name, prepared, models, selected) => {
  const start = preparedModels(preparedCatalog, prepared);
  expect(start.models.map((model) => model.upstream_model_id)).toEqual(models);
  expect(start.selected).toEqual(selected);
});

test.each<[string | null, string[], string | null]>([
  ['atlas-api', ['other', 'atlas-api'], 'atlas-api'],
  ['atlas-api', ['other'], null],
  [null, ['atlas-api'], null],
])('option %s among %j opens %s', (option, ids, expected) => {
  expect(preparedOptionId(preparedWith([], { connection_option_id: option }), ids)).toBe(expected);
});

test('a prepared connection is handed over once', () => {
  const prepared = preparedWith([]);
  holdPrepared(prepared);
  expect(takePrepared()).toBe(prepared);
  expect(takePrepared()).toBeNull();
});
