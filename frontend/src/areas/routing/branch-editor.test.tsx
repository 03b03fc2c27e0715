// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import type { RouteBranch } from '../../client/routing';
import { type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import type { SnapshotState } from '../service';
import { PlanEditor } from './plan-editor';
import { optionsDelay } from './routing-rules';

let branchRoad: ScriptedBridge;
let branchHost: HTMLElement;

const branchSnapshot: SnapshotState = { view: { status: 'ready', value: { catalog: { plans: [], drafts: [] } } }, busy: false,
  reload: () => undefined };

const branchCandidates = [
  { binding_id: 'atlas', display_name: 'Atlas 7', routable: true },
  { binding_id: 'orion', display_name: 'Orion', routable: false },
];

beforeEach(() => {
  vi.useFakeTimers();
  branchHost = document.createElement('div');
  document.body.append(branchHost);
  branchRoad = installScriptedBridge((command) => {
    if (command === 'plan_editor_options') return answered({ candidates: branchCandidates });
    if (command === 'decision_services_v3') {
      return answered({ schema: 'norvane.decision-services/v3', services: [
        { service: { schema: 'norvane.decision-service/v3', id: 'judge', revision: 1, name: 'Judge', connection: { kind: 'native' } } },
      ] });
    }
    return answered({ state: 'cancelled_before_apply', operation: null });
  });
});

afterEach(() => {
  render(null, branchHost);
  branchHost.remove();
  branchRoad.remove();
  vi.useRealTimers();
});

const find = <T extends Element = HTMLElement>(selector: string): T => {
  const element = branchHost.querySelector<T>(selector);
  if (element === null) throw new Error(`nothing at ${selector}`);
  return element;
};

const press = (selector: string) => act(() => find(selector).click());

const enter = (selector: string, value: string, event = 'input') =>
  act(() => {
    const field = find<HTMLInputElement>(selector);
    field.value = value;
    field.dispatchEvent(new Event(event, { bubbles: true }));
  });

const settle = () => act(async () => {
  await vi.advanceTimersByTimeAsync(optionsDelay + 10);
});

const sentInputs = (command: string) =>
  branchRoad.calls.filter((entry) => entry.command === command).map((entry) => JSON.parse(entry.args).input);

const openBranchEditor = async () => {
  await act(() => render(<PlanEditor target={{ kind: 'new' }} snapshot={branchSnapshot} />, branchHost));
  await enter('#plan-name', 'Split work');
  await press('#mode-custom_branches');
  await press('#branch-add');
  await press('#branch-add');
  await settle();
};

test('branches are added, given a condition and a model, reordered, and saved in the order shown', async () => {
  await openBranchEditor();
  await enter('#branch-1-id', 'code');
  await enter('#branch-1-condition', 'Changes to the code');
  const second = '.branch[data-branch="1"] .candidate-list[data-list="branch-candidates"]';
  // Only a model that can be routed to is offered.
  expect(branchHost.querySelector(`${second} .candidate-add[data-binding="orion"]`)).toBeNull();
  await press(`${second} .candidate-add[data-binding="atlas"]`);
  await press('.branch[data-branch="1"] .branch-up');
  await settle();
  expect(find('.branch[data-branch="0"] legend').textContent).toBe('Branch 1');
  expect(find<HTMLInputElement>('#branch-0-id').value).toBe('code');

  // The options follow the form as it stands, branches included.
  const asked = sentInputs('plan_editor_options').at(-1);
  expect(asked.editor.branch_routing.branches.map((branch: RouteBranch) => branch.id)).toEqual(['code', 'branch-1']);

  await press('#editor-save-draft');
  await settle();
  const [saved] = sentInputs('preview_plan_editor');
  expect(saved.action).toBe('save_draft');
  expect(saved.editor.mode).toBe('custom_branches');
  expect(saved.editor.branch_routing).toEqual({
    classifier: { kind: 'local_rules' },
    branches: [
      { id: 'code', name: '', condition: 'Changes to the code', candidates: [{ binding_id: 'atlas' }], primary_candidates: [], judgment: null },
      { id: 'branch-1', name: '', condition: '', candidates: [], primary_candidates: [], judgment: null },
    ],
    default_branch_id: 'branch-1',
    judgment: saved.editor.smart.judgment,
    reselect_on_user_message: false,
  });
});

test('a form that breaks the branch rules is not sent, and each problem is told at its field', async () => {
  await openBranchEditor();
  await enter('#branch-1-id', 'branch-2 ');
  await press('#editor-save-draft');
  expect(find('.branch[data-branch="1"] [data-problem="id"]').textContent).toContain('letters, digits');
  expect(find('#editor-problems')).toBeTruthy();
  expect(sentInputs('preview_plan_editor')).toHaveLength(0);

  // Publishing asks more: names, conditions, models, a decision service and the judgment texts.
  await enter('#branch-1-id', 'branch-2');
  await press('#editor-publish');
  const problems = [...branchHost.querySelectorAll('[data-problem]')].map((element) => element.getAttribute('data-problem'));
  expect(problems).toEqual(expect.arrayContaining(['classifier', 'name', 'condition', 'candidates', 'judgment_missing']));
  expect(sentInputs('preview_plan_editor')).toHaveLength(0);
  // Choosing a decision service settles its problem, and the service goes into the form as listed.
  await enter('#branch-classifier', 'judge', 'change');
  expect(branchHost.querySelector('[data-problem="classifier"]')).toBeNull();
  await settle();
  expect(sentInputs('plan_editor_options').at(-1).editor.branch_routing.classifier).toEqual({
    kind: 'decision_service_v3',
    service: { schema: 'norvane.decision-service/v3', id: 'judge', revision: 1, name: 'Judge', connection: { kind: 'native' } },
  });
});

test('publishing names each judgment text still to be written, beside its field and in one sentence', async () => {
  await openBranchEditor();
  await enter('#branches-judgment-instructions', 'Judge the request');
  await enter('#branches-judgment-complex', '   ');
  await enter('#branches-competence-criterion-1', 'Tests pass');
  await press('#editor-publish');
  const marked = [...branchHost.querySelectorAll('#branch-judgment [aria-invalid="true"]')].map((field) => field.id);
  expect(marked).toEqual([
    'branches-judgment-simple',
    'branches-judgment-complex',
    'branches-competence-instructions',
    'branches-competence-criterion-0',
    'branches-competence-criterion-2',
  ]);
  expect(find('#branches-judgment-simple-problem').textContent).toBe('Needed to publish.');
  expect(find('#branch-judgment > [data-problem="judgment_missing"]').textContent).toBe(
    'To publish, write these judgment texts: What makes a request simple, What makes a request complex, ' +
      'Instructions for judging an answer, Criterion 1, and Criterion 3.',
  );
  // A text written settles its mark; a draft may keep texts empty.
  await enter('#branches-judgment-simple', 'Short questions');
  expect(branchHost.querySelector('#branches-judgment-simple-problem')).toBeNull();
});
