import { expect, test } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import type { BranchRoutingEditor, PlanEditorState, RouteBranch } from '../../client/routing';
import {
  addBranch,
  branchProblems,
  branchRoutingOf,
  classifierFor,
  classifierServiceId,
  editorBranchProblems,
  moveBranch,
  removeBranch,
  updateBranch,
  validTaskCategoryId,
  withBranchMode,
} from './branch-rules';
import { defaultEditorState, emptyJudgment } from './routing-rules';

test.each<[string, boolean]>([
  ['smart_saving', false],
  ['code//review', false],
  ['code..review', false],
  ['code review', false],
  ['', false],
  ['x'.repeat(129), false],
  ['révision', false],
  ['smart_saving2', true],
  ['code/review:deep', true],
  ['x'.repeat(128), true],
  ['.', true],
])('the branch identifier %j is valid: %s', (id, valid) => {
  expect(validTaskCategoryId(id)).toBe(valid);
});

const writtenJudgment = () => ({
  degree: { simple_threshold_millis: 800, instructions: 'Judge the task.', simple: 'Small.', complex: 'Large.' },
  competence: { floor_millis: 500, instructions: 'Rate the stage.', criteria: ['Poor.', 'Fair.', 'Good.'] },
});

const branchFixture = (id: string): RouteBranch => ({
  id,
  name: `Branch ${id}`,
  condition: `Requests about ${id}`,
  candidates: [{ binding_id: 'atlas' }],
  primary_candidates: [],
  judgment: null,
});

const nativeService = { kind: 'decision_service_v3', service: { id: 'judge', connection: { kind: 'native' } } };
const customService = { kind: 'decision_service_v3', service: { id: 'ext', connection: { kind: 'custom' } } };

// A routing that may be published as it is: two branches, a native decision service, written judgment texts.
const publishable = (): BranchRoutingEditor => ({
  classifier: nativeService,
  branches: [branchFixture('code'), branchFixture('chat')],
  default_branch_id: 'chat',
  judgment: writtenJudgment(),
  reselect_on_user_message: false,
});

type Found = [number | null, string, string][];

test.each<[string, (routing: BranchRoutingEditor) => BranchRoutingEditor, Found, Found]>([
  ['a complete routing', (routing) => routing, [], []],
  ['an empty draft with local rules',
    () => ({ classifier: { kind: 'local_rules' }, branches: [], default_branch_id: '', judgment: emptyJudgment(), reselect_on_user_message: false }),
    [],
    [[null, 'branches', 'branch_count'], [null, 'classifier', 'classifier'], [null, 'default', 'default'], [null, 'judgment', 'judgment_missing']]],
  ['one branch', (routing) => ({ ...routing, branches: [branchFixture('chat')] }), [], [[null, 'branches', 'branch_count']]],
  ['seventeen branches', (routing) => ({ ...routing, branches: Array.from({ length: 17 }, (_, at) => branchFixture(`b${at}`)) }),
    [[null, 'branches', 'branches_many']], [[null, 'branches', 'branches_many'], [null, 'default', 'default']]],
  ['a repeated identifier', (routing) => updateBranch(routing, 1, { id: 'code' }),
    [[1, 'id', 'id_repeated']], [[1, 'id', 'id_repeated']]],
  ['identifiers differing in case', (routing) => updateBranch(routing, 1, { id: 'Code' }), [], []],
  ['a reserved identifier', (routing) => updateBranch(routing, 0, { id: 'smart_saving' }), [[0, 'id', 'id']], [[0, 'id', 'id']]],
  ['a name with a leading space', (routing) => updateBranch(routing, 0, { name: ' Code' }), [], [[0, 'name', 'name']]],
  ['a name of 129 characters', (routing) => updateBranch(routing, 0, { name: 'n'.repeat(129) }), [], [[0, 'name', 'name']]],
  ['a name of 513 bytes', (routing) => updateBranch(routing, 0, { name: 'n'.repeat(513) }),
    [[0, 'name', 'name_long']], [[0, 'name', 'name_long']]],
  ['an empty name', (routing) => updateBranch(routing, 0, { name: '' }), [], [[0, 'name', 'name']]],
  ['a condition of spaces', (routing) => updateBranch(routing, 0, { condition: '   ' }),
    [[0, 'condition', 'condition_text']], [[0, 'condition', 'condition_text']]],
  ['an empty condition', (routing) => updateBranch(routing, 0, { condition: '' }), [], [[0, 'condition', 'condition']]],
  ['a condition over lines', (routing) => updateBranch(routing, 0, { condition: 'Code\n\tand tests\r\n' }), [], []],
  ['a condition with a bell', (routing) => updateBranch(routing, 0, { condition: 'Code\u0007' }),
    [[0, 'condition', 'condition_text']], [[0, 'condition', 'condition_text']]],
  ['a condition with a next-line control', (routing) => updateBranch(routing, 0, { condition: 'Code\u0085' }),
    [[0, 'condition', 'condition_text']], [[0, 'condition', 'condition_text']]],
  ['a branch without models but with primary ones',
    (routing) => updateBranch(routing, 0, { candidates: [], primary_candidates: [{ binding_id: 'atlas' }] }), [], [[0, 'candidates', 'candidates']]],
  ['129 primary models', (routing) =>
    updateBranch(routing, 1, { primary_candidates: Array.from({ length: 129 }, (_, at) => ({ binding_id: `m${at}` })) }),
    [[1, 'primary_candidates', 'candidates_many']], [[1, 'primary_candidates', 'candidates_many']]],
  ['a default naming no branch', (routing) => ({ ...routing, default_branch_id: 'gone' }), [], [[null, 'default', 'default']]],
  ['empty routing judgment texts', (routing) => ({ ...routing, judgment: emptyJudgment() }), [], [[null, 'judgment', 'judgment_missing']]],
  ['a blank text in a branch’s own judgment', (routing) =>
    updateBranch(routing, 1, { judgment: { ...writtenJudgment(), degree: { ...writtenJudgment().degree, simple: ' \n' } } }),
    [[1, 'judgment', 'judgment_text']], [[1, 'judgment', 'judgment_missing']]],
  ['a threshold above 1000', (routing) => ({ ...routing, judgment: { ...writtenJudgment(), degree: { ...writtenJudgment().degree, simple_threshold_millis: 1001 } } }),
    [[null, 'judgment', 'judgment_text']], [[null, 'judgment', 'judgment_missing']]],
  ['a custom-endpoint service with one branch and blank texts',
    (routing) => ({ ...routing, classifier: customService, branches: [branchFixture('chat')], judgment: { ...emptyJudgment(), degree: { ...emptyJudgment().degree, simple: '  ' } } }),
    [], [[null, 'branches', 'branch_count']]],
  ['a custom-endpoint service and a control character', (routing) =>
    ({ ...routing, classifier: customService, judgment: { ...writtenJudgment(), degree: { ...writtenJudgment().degree, complex: 'x\u001b' } } }),
    [[null, 'judgment', 'judgment_text']], [[null, 'judgment', 'judgment_text']]],
])('%s: problems as a draft and to publish', (_, change, asDraft, toPublish) => {
  const routing = change(publishable());
  const found = (stage: 'draft' | 'publish') =>
    branchProblems(routing, stage).map((problem) => [problem.branch, problem.field, problem.problem]);
  expect(found('draft')).toEqual(asDraft);
  expect(found('publish')).toEqual(toPublish);
});

test('a routing set up earlier is checked as a draft in the other modes, and fully only in its own', () => {
  const state: PlanEditorState = { ...defaultEditorState('Mixed'), mode: 'fixed_model', branch_routing: { ...publishable(), branches: [] } };
  expect(editorBranchProblems(state, 'publish')).toEqual([]);
  expect(editorBranchProblems({ ...state, mode: 'custom_branches' }, 'publish').map((problem) => problem.problem)).toEqual([
    'branch_count',
    'default',
  ]);
  expect(editorBranchProblems({ ...state, branch_routing: undefined }, 'publish')).toEqual([]);
});

test('adding, renaming, moving and removing branches keeps the default and sends the branches in order', () => {
  let state = withBranchMode({ ...defaultEditorState('Split'), smart: { ...defaultEditorState().smart, classifier: nativeService } });
  // The routing starts with the saving mode's classifier and no branches.
  expect(state.branch_routing?.classifier).toEqual(nativeService);
  let routing = state.branch_routing as BranchRoutingEditor;
  routing = addBranch(addBranch(addBranch(routing)));
  expect(routing.branches.map((branch) => branch.id)).toEqual(['branch-1', 'branch-2', 'branch-3']);
  // The first branch is the default, and stays it under a new identifier.
  routing = updateBranch(routing, 0, { id: 'chat', condition: 'Conversation' });
  expect(routing.default_branch_id).toBe('chat');
  routing = updateBranch(routing, 2, { id: 'code', name: 'Code', candidates: [{ binding_id: 'atlas' }] });
  routing = moveBranch(routing, 2, -1);
  expect(moveBranch(routing, 0, -1)).toBe(routing);
  expect(moveBranch(routing, 2, 1)).toBe(routing);
  // A removed default hands over to the first branch left; a new branch takes the first free number.
  routing = addBranch(removeBranch(routing, 0));
  expect(routing.default_branch_id).toBe('code');
  state = { ...state, branch_routing: routing, mode: 'fixed_model' };
  // Leaving the mode keeps the branches; coming back finds them.
  expect(withBranchMode(state).branch_routing).toBe(routing);
  const sent = parseJson(writeJson(state)) as unknown as PlanEditorState;
  expect(writeJson(sent.branch_routing)).toBe(
    '{"classifier":{"kind":"decision_service_v3","service":{"id":"judge","connection":{"kind":"native"}}},' +
      '"branches":[' +
      '{"id":"code","name":"Code","condition":"","candidates":[{"binding_id":"atlas"}],"primary_candidates":[],"judgment":null},' +
      '{"id":"branch-2","name":"","condition":"","candidates":[],"primary_candidates":[],"judgment":null},' +
      '{"id":"branch-3","name":"","condition":"","candidates":[],"primary_candidates":[],"judgment":null}],' +
      '"default_branch_id":"code",' +
      '"judgment":{"degree":{"simple_threshold_millis":800,"instructions":"","simple":"","complex":""},' +
      '"competence":{"floor_millis":500,"instructions":"","criteria":["","",""]}},' +
      '"reselect_on_user_message":false}',
  );
});

test('a routing read without a branch judgment or the reselect flag is completed as the desktop writes it', () => {
  const read = parseJson(
    '{"classifier":{"kind":"local_rules"},"branches":[{"id":"a","name":"A","condition":"","candidates":[],"primary_candidates":[]}],' +
      '"default_branch_id":"a","judgment":' + writeJson(emptyJudgment()) + '}',
  ) as unknown as BranchRoutingEditor;
  const state = branchRoutingOf({ ...defaultEditorState(), branch_routing: read });
  expect(state.branch_routing?.branches[0]?.judgment).toBeNull();
  expect(state.branch_routing?.reselect_on_user_message).toBe(false);
});

test.each<[string | undefined, string]>([
  ['norvane.decision-service/v3', 'decision_service_v3'],
  ['norvane.decision-service/v2', 'decision_service_v2'],
  [undefined, 'decision_service'],
])('a listed service of schema %s is held as %s', (schema, kind) => {
  const service: { [member: string]: string } = schema === undefined ? { id: 'judge' } : { schema, id: 'judge' };
  const classifier = classifierFor(service);
  expect(classifier).toEqual({ kind, service });
  expect(classifierServiceId(classifier)).toBe('judge');
  expect(classifierServiceId({ kind: 'local_rules' })).toBeNull();
});
