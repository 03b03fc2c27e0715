import { describe, expect, test } from 'vitest';

import { parseJson } from '../../client/json';
import type { PlanCandidate } from '../../client/routing';
import {
  LatestOnly,
  addCandidate,
  catalogEntries,
  defaultEditorState,
  failureField,
  modeLists,
  outcomeResult,
  selectionPlans,
} from './routing-rules';

const routingCatalog = parseJson(`{
  "schema": "norvane.agent-plan-catalog/v2",
  "plans": [
    {"agent_plan_id": "plan-1", "desired": {"display_name": "Everyday"}, "head": {"head_revision": 18446744073709551615,
     "model_alias": "everyday", "status": "active"}, "model_alias": "everyday", "agent_plan_revision": 3}
  ],
  "drafts": [
    {"draft_id": "draft-a", "revision": 2, "plan_id": "plan-1", "editor": {"display_name": "Everyday v2"}},
    {"draft_id": "draft-b", "revision": 1, "editor": {"display_name": "Brand new"}}
  ]
}`);

test('the catalogue lists each plan with its draft, then the drafts of new plans', () => {
  const entries = catalogEntries(routingCatalog);
  expect(entries.map((entry) => [entry.kind, entry.id, entry.name, entry.draftId])).toEqual([
    ['plan', 'plan-1', 'Everyday', 'draft-a'],
    ['draft', 'draft-b', 'Brand new', 'draft-b'],
  ]);
  // The head revision stays exact, to be sent back as read.
  expect(String(entries[0]?.revision)).toBe('18446744073709551615');
});

test.each<[string | undefined, string]>([
  ['submitted', 'tracking'],
  ['original_operation_restored', 'not_applied'],
  ['response_unknown', 'refresh'],
  ['cancelled_before_apply', 'nothing'],
  [undefined, 'nothing'],
])('the outcome %s is %s', (state, result) => {
  expect(outcomeResult(state === undefined ? null : { state, operation: null })).toBe(result);
});

test.each<[unknown, string | null]>([
  [{ source: 'native', code: 'NAME_UNCHANGED' }, 'name'],
  [{ source: 'native', code: 'RENAME_WOULD_CHANGE_ROUTE' }, 'name'],
  [{ source: 'native', code: 'PREVIOUS_NAME_UNAVAILABLE' }, 'restore'],
  [{ source: 'native', code: 'DRAFT_INVALID' }, 'editor'],
  [{ source: 'native', code: 'EDITOR_INVALID' }, 'editor'],
  [{ source: 'native', code: 'PLAN_INVALID' }, 'editor'],
  [{ source: 'native', code: 'PLAN_UNCHANGED' }, 'editor'],
  [{ source: 'native', code: 'OPERATION_IN_PROGRESS' }, 'form'],
  [{ source: 'native', code: 'LATEST_EDIT_NOT_APPLIED' }, 'form'],
  [{ source: 'native', code: 'RESIDENT_UNAVAILABLE' }, null],
  ['command preview_rename not found', null],
])('%j is shown at %s', (failure, field) => {
  expect(failureField(failure)).toBe(field);
});

describe('the editor', () => {
  const routable: PlanCandidate = { binding_id: 'atlas', routable: true };
  const blocked: PlanCandidate = { binding_id: 'orion', routable: false };

  test('only routable candidates are added, each once', () => {
    let state = defaultEditorState('Plan');
    state = addCandidate(state, 'candidates', routable);
    state = addCandidate(state, 'candidates', routable);
    state = addCandidate(state, 'candidates', blocked);
    expect(state.candidates).toEqual([{ binding_id: 'atlas' }]);
  });

  test.each<[string, boolean, string[]]>([
    ['fixed_model', false, ['candidates']],
    ['smart_saving', false, ['economy', 'primary']],
    ['free_first', false, ['free']],
    ['free_first', true, ['free', 'free_primary']],
    ['custom_branches', false, []],
  ])('%s (fallback %s) edits %j', (mode, fallback, lists) => {
    const state = defaultEditorState();
    expect(modeLists({ ...state, mode: mode as never, free: { ...state.free, primary_fallback: fallback } })).toEqual(lists);
  });

  test('an answer to an older options request than the latest is dropped', () => {
    const latest = new LatestOnly();
    const first = latest.next();
    const second = latest.next();
    expect(latest.isLatest(first)).toBe(false);
    expect(latest.isLatest(second)).toBe(true);
  });
});

test.each<[string, unknown, string[]]>([
  ['no selection', null, []],
  ['a default plan', { mode: 'hermes_default', plan_id: 'plan-1', protocol: 'responses' }, ['plan-1']],
  ['allowed plans and a default one', { mode: 'codex_default', allowed_plan_ids: ['plan-1', 'plan-2'],
    default_selection: { kind: 'plan', plan_id: 'plan-2' } }, ['plan-1', 'plan-2']],
  ['presets', { mode: 'claude_launcher', preset_mappings: { opus: { kind: 'plan', plan_id: 'plan-3' },
    sonnet: { kind: 'preserve_native' }, haiku: { kind: 'plan', plan_id: 'plan-3' } } }, ['plan-3']],
])('an agent with %s routes through %j', (_name, selection, plans) => {
  expect(selectionPlans(selection)).toEqual(plans);
});
