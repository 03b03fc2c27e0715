// Custom branches: the branch list as the editor changes it (add, remove, move, edit), and the rules a
// branch routing must keep before a draft is saved and before the plan is published. The desktop refuses
// a draft that breaks them without saying which rule broke, so the editor finds the field itself.
import type { Json } from '../../client/json';
import { approximate, LosslessNumber } from '../../client/json';
import type {
  BranchRoutingEditor,
  ClassifierMode,
  JudgmentSettings,
  PlanEditorState,
  RouteBranch,
} from '../../client/routing';
import { emptyJudgment } from './routing-rules';

export const mostBranches = 16;
export const mostBranchCandidates = 128;

const controlCharacter = /[\u0000-\u001f\u007f-\u009f]/u;
// The controls a multi-line text (a condition, a judgment text) may hold are TAB, LF and CR.
const lineControlCharacter = /[\u0000-\u0008\u000b\u000c\u000e-\u001f\u007f-\u009f]/u;
const whiteSpace = /^\p{White_Space}$/u;
const blankText = /^\p{White_Space}*$/u;

const utf8Length = (text: string) => new TextEncoder().encode(text).length;

// A task category identifier: 1 to 128 bytes of letters, digits and "-./:_", without "//" or "..", and not
// the key the saving mode keeps for itself.
export function validTaskCategoryId(id: string): boolean {
  return (
    id.length >= 1 &&
    id.length <= 128 &&
    /^[A-Za-z0-9\-./:_]+$/.test(id) &&
    !id.includes('//') &&
    !id.includes('..') &&
    id !== 'smart_saving'
  );
}

// A display text: 1 to `most` characters, no control character, no white space at either end.
function boundedText(text: string, most: number): boolean {
  const characters = [...text];
  if (characters.length < 1 || characters.length > most || controlCharacter.test(text)) return false;
  return !whiteSpace.test(characters[0] ?? '') && !whiteSpace.test(characters[characters.length - 1] ?? '');
}

export type JudgmentCheck = 'active' | 'draft' | 'parked';

export function judgmentTexts(judgment: JudgmentSettings): string[] {
  const { degree, competence } = judgment;
  return [degree.instructions, degree.simple, degree.complex, competence.instructions, ...competence.criteria];
}

// What is wrong with one judgment text: still to be written, or a text no check takes; null when it passes.
export type JudgmentTextFault = 'missing' | 'text' | null;

// A text of only spaces counts as not written where every text is needed.
function judgmentTextFault(text: string, check: JudgmentCheck): JudgmentTextFault {
  if (lineControlCharacter.test(text)) return 'text';
  if (check === 'parked' || !blankText.test(text)) return null;
  if (check === 'active') return 'missing';
  return text === '' ? null : 'text';
}

// The fault of each judgment text, in the order `judgmentTexts` lists them.
export function judgmentTextFaults(judgment: JudgmentSettings, check: JudgmentCheck): JudgmentTextFault[] {
  return judgmentTexts(judgment).map((text) => judgmentTextFault(text, check));
}

// The active check wants every text written, the draft check lets a text stay empty (but not blank), and
// the parked check only refuses control characters. Thresholds stay within 0 to 1000 in all three.
export function judgmentPasses(judgment: JudgmentSettings, check: JudgmentCheck): boolean {
  const threshold = approximate(judgment.degree.simple_threshold_millis);
  const floor = approximate(judgment.competence.floor_millis);
  if (!(threshold >= 0 && threshold <= 1000 && floor >= 0 && floor <= 1000)) return false;
  return judgmentTextFaults(judgment, check).every((fault) => fault === null);
}

function record(value: Json | undefined): Record<string, Json> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber)
    ? value
    : null;
}

// A classifier that hands the choice to a decision service behind a custom endpoint: its texts are kept
// as they are (the parked check) and it needs no judge protocol.
export function extensionClassifier(classifier: ClassifierMode): boolean {
  return classifier.kind !== 'local_rules' && record(record(classifier['service'])?.['connection'])?.['kind'] === 'custom';
}

export type BranchField = 'id' | 'name' | 'condition' | 'candidates' | 'primary_candidates' | 'judgment';
export type RoutingField = 'branches' | 'default' | 'classifier' | 'judgment';

export type BranchProblemKind =
  | 'id'
  | 'id_repeated'
  | 'name'
  | 'name_long'
  | 'condition'
  | 'condition_text'
  | 'candidates'
  | 'candidates_many'
  | 'judgment_text'
  | 'judgment_missing'
  | 'branch_count'
  | 'branches_many'
  | 'default'
  | 'classifier';

// A problem at a field of one branch (`branch` its place in the list) or of the routing (`branch` null).
// A judgment's problem names the places (in `judgmentTexts` order) of the texts still to be written.
export type BranchProblem =
  | { branch: number; field: BranchField; problem: BranchProblemKind; missing?: number[] }
  | { branch: null; field: RoutingField; problem: BranchProblemKind; missing?: number[] };

// The places of the texts a judgment still needs.
function missingTexts(judgment: JudgmentSettings, check: JudgmentCheck): number[] {
  return judgmentTextFaults(judgment, check).flatMap((fault, place) => (fault === 'missing' ? [place] : []));
}

// How strictly a routing's judgment texts are checked: a decision service behind a custom endpoint keeps
// them as they are, a plan to publish needs every text, a draft may leave texts empty.
export function judgmentCheckFor(routing: BranchRoutingEditor, stage: CheckStage): JudgmentCheck {
  if (extensionClassifier(routing.classifier)) return 'parked';
  return stage === 'publish' ? 'active' : 'draft';
}

export type CheckStage = 'draft' | 'publish';

// What keeps the routing from being saved as a draft, or, at 'publish', from being published.
export function branchProblems(routing: BranchRoutingEditor, stage: CheckStage): BranchProblem[] {
  const final = stage === 'publish';
  const extension = extensionClassifier(routing.classifier);
  const check = judgmentCheckFor(routing, stage);
  const judgmentProblem = (judgment: JudgmentSettings): { problem: BranchProblemKind; missing?: number[] } => {
    if (check !== 'active') return { problem: 'judgment_text' };
    const missing = missingTexts(judgment, check);
    return missing.length > 0 ? { problem: 'judgment_missing', missing } : { problem: 'judgment_missing' };
  };
  const problems: BranchProblem[] = [];
  const { branches } = routing;
  if (branches.length > mostBranches) problems.push({ branch: null, field: 'branches', problem: 'branches_many' });
  else if (final && branches.length < 2) problems.push({ branch: null, field: 'branches', problem: 'branch_count' });
  if (final && !extension && routing.classifier.kind === 'local_rules') {
    problems.push({ branch: null, field: 'classifier', problem: 'classifier' });
  }
  if (final && !branches.some((branch) => branch.id === routing.default_branch_id)) {
    problems.push({ branch: null, field: 'default', problem: 'default' });
  }
  if (!judgmentPasses(routing.judgment, check)) problems.push({ branch: null, field: 'judgment', ...judgmentProblem(routing.judgment) });
  branches.forEach((branch, index) => {
    const add = (field: BranchField, problem: BranchProblemKind) => problems.push({ branch: index, field, problem });
    if (!validTaskCategoryId(branch.id)) add('id', 'id');
    else if (branches.findIndex((other) => other.id === branch.id) !== index) add('id', 'id_repeated');
    if (utf8Length(branch.name) > 512) add('name', 'name_long');
    else if (final && !boundedText(branch.name, 128)) add('name', 'name');
    if (branch.condition !== '' && (blankText.test(branch.condition) || lineControlCharacter.test(branch.condition))) {
      add('condition', 'condition_text');
    } else if (final && branch.condition === '') add('condition', 'condition');
    if (branch.judgment !== null && !judgmentPasses(branch.judgment, check)) {
      problems.push({ branch: index, field: 'judgment', ...judgmentProblem(branch.judgment) });
    }
    if (branch.candidates.length > mostBranchCandidates) add('candidates', 'candidates_many');
    else if (final && branch.candidates.length === 0) add('candidates', 'candidates');
    if (branch.primary_candidates.length > mostBranchCandidates) add('primary_candidates', 'candidates_many');
  });
  return problems;
}

// The problems of the whole form's branches: a routing set up earlier is checked as a draft whatever the
// mode, and as a plan to publish only while it is the mode.
export function editorBranchProblems(state: PlanEditorState, stage: CheckStage): BranchProblem[] {
  if (state.branch_routing === undefined) return [];
  return branchProblems(state.branch_routing, state.mode === 'custom_branches' ? stage : 'draft');
}

// The routing a plan starts with when custom branches are chosen: the classifier of the saving mode, no
// branches yet and judgment texts still to be written.
export function newBranchRouting(state: PlanEditorState): BranchRoutingEditor {
  return {
    classifier: state.smart.classifier,
    branches: [],
    default_branch_id: '',
    judgment: emptyJudgment(),
    reselect_on_user_message: false,
  };
}

// The form in custom-branches mode, its routing set up when it has none.
export function withBranchMode(state: PlanEditorState): PlanEditorState {
  return { ...state, mode: 'custom_branches', branch_routing: state.branch_routing ?? newBranchRouting(state) };
}

// A routing as read from a draft or a plan: a branch without a judgment of its own holds null, as sent.
export function branchRoutingOf(state: PlanEditorState): PlanEditorState {
  const routing = state.branch_routing;
  if (routing === undefined) return state;
  return {
    ...state,
    branch_routing: {
      ...routing,
      reselect_on_user_message: routing.reselect_on_user_message === true,
      branches: routing.branches.map((branch) => ({ ...branch, judgment: branch.judgment ?? null })),
    },
  };
}

// The first free identifier of the form "branch-<n>".
export function freeBranchId(routing: BranchRoutingEditor): string {
  for (let number = routing.branches.length + 1; ; number += 1) {
    const id = `branch-${number}`;
    if (!routing.branches.some((branch) => branch.id === id)) return id;
  }
}

// A new empty branch at the end; the first branch becomes the default.
export function addBranch(routing: BranchRoutingEditor): BranchRoutingEditor {
  if (routing.branches.length >= mostBranches) return routing;
  const id = freeBranchId(routing);
  const branch: RouteBranch = { id, name: '', condition: '', candidates: [], primary_candidates: [], judgment: null };
  return {
    ...routing,
    branches: [...routing.branches, branch],
    default_branch_id: routing.branches.length === 0 ? id : routing.default_branch_id,
  };
}

// Removes a branch; when it was the default, the first branch left becomes the default.
export function removeBranch(routing: BranchRoutingEditor, index: number): BranchRoutingEditor {
  const removed = routing.branches[index];
  if (removed === undefined) return routing;
  const branches = routing.branches.filter((_, at) => at !== index);
  const wasDefault = removed.id === routing.default_branch_id && !branches.some((branch) => branch.id === removed.id);
  return { ...routing, branches, default_branch_id: wasDefault ? (branches[0]?.id ?? '') : routing.default_branch_id };
}

// Moves a branch one place up (-1) or down (+1); at either end nothing moves.
export function moveBranch(routing: BranchRoutingEditor, index: number, step: -1 | 1): BranchRoutingEditor {
  const target = index + step;
  const moving = routing.branches[index];
  const other = routing.branches[target];
  if (moving === undefined || other === undefined) return routing;
  const branches = [...routing.branches];
  branches[target] = moving;
  branches[index] = other;
  return { ...routing, branches };
}

// Changes a branch; a new identifier of the default branch stays the default.
export function updateBranch(routing: BranchRoutingEditor, index: number, change: Partial<RouteBranch>): BranchRoutingEditor {
  const before = routing.branches[index];
  if (before === undefined) return routing;
  const after = { ...before, ...change };
  const followsId = before.id === routing.default_branch_id && after.id !== before.id;
  return {
    ...routing,
    branches: routing.branches.map((branch, at) => (at === index ? after : branch)),
    default_branch_id: followsId ? after.id : routing.default_branch_id,
  };
}

// A judgment of its own for a branch starts as a copy of the routing's.
export function copyJudgment(judgment: JudgmentSettings): JudgmentSettings {
  return {
    ...judgment,
    degree: { ...judgment.degree },
    competence: { ...judgment.competence, criteria: [...judgment.competence.criteria] },
  };
}

// The classifier that hands the choice to a listed decision service, by the version its record names.
export function classifierFor(service: { [member: string]: Json }): ClassifierMode {
  const schema = service['schema'];
  const kind =
    schema === 'norvane.decision-service/v3'
      ? 'decision_service_v3'
      : schema === 'norvane.decision-service/v2'
        ? 'decision_service_v2'
        : 'decision_service';
  return { kind, service };
}

// The id of the decision service a classifier holds; null for local rules.
export function classifierServiceId(classifier: ClassifierMode): string | null {
  const id = record(classifier['service'])?.['id'];
  return classifier.kind !== 'local_rules' && typeof id === 'string' ? id : null;
}
