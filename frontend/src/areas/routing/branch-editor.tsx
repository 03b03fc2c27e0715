// The custom-branches section of the plan editor: the branches in the user's order, each with its
// identifier, name, condition, models and optional own judgment; the default branch; the reselect flag;
// and the judgment that serves every branch without its own. Problems are told at their fields.
import type { Json } from '../../client/json';
import { decisionServicesV3 } from '../../client/models-catalog';
import type { BranchRoutingEditor, ClassifierMode, PlanCandidate, PlanEditorState } from '../../client/routing';
import { FailureView } from '../../components/common';
import { useCommandView } from '../../components/use-command';
import { formatList } from '../../format';
import { t } from '../../texts';
import {
  type BranchField,
  type BranchProblem,
  type RoutingField,
  addBranch,
  classifierFor,
  classifierServiceId,
  copyJudgment,
  moveBranch,
  mostBranches,
  removeBranch,
  updateBranch,
} from './branch-rules';
import { CandidatePicker, JudgmentFields, TextField, judgmentTextLabel } from './editor-fields';

function problemText(problem: BranchProblem): string {
  if (problem.missing === undefined || problem.missing.length === 0) return t(`routing_problem_${problem.problem}`);
  return t('routing_problem_judgment_missing_named', { texts: formatList(problem.missing.map(judgmentTextLabel)) });
}

function Problems({ problems, branch, field }: { problems: BranchProblem[]; branch: number | null; field: BranchField | RoutingField }) {
  const found = problems.filter((problem) => problem.branch === branch && problem.field === field);
  return (
    <>
      {found.map((problem) => (
        <p key={problem.problem} class="failure field-problem" data-problem={problem.problem}>
          {problemText(problem)}
        </p>
      ))}
    </>
  );
}

// The places of the judgment texts still to be written at a branch (or, with null, the routing's own).
function missingAt(problems: BranchProblem[], branch: number | null): number[] | undefined {
  return problems.find((problem) => problem.branch === branch && problem.field === 'judgment')?.missing;
}

// Who picks the branch of a request: local rules, or one of the decision services set up under Models.
function ClassifierChoice({ classifier, change }: { classifier: ClassifierMode; change: (next: ClassifierMode) => void }) {
  const { view } = useCommandView(decisionServicesV3);
  const services = view.status === 'ready' ? (view.value?.services ?? []).map((entry) => entry.service) : [];
  const current = classifierServiceId(classifier);
  const serviceName = (service: { [member: string]: Json }) =>
    typeof service['name'] === 'string' && service['name'] !== '' ? service['name'] : String(service['id']);
  const listed = services.some((service) => service['id'] === current);
  return (
    <label class="field">
      <span>{t('routing_branch_classifier')}</span>
      <select id="branch-classifier" value={current ?? ''}
        onChange={(event) => {
          const id = (event.currentTarget as HTMLSelectElement).value;
          const service = services.find((each) => each['id'] === id);
          if (id === '') change({ kind: 'local_rules' });
          else if (service !== undefined) change(classifierFor(service));
        }}>
        <option value="">{t('routing_branch_local_rules')}</option>
        {current !== null && !listed ? (
          <option value={current} data-supplied>
            {serviceName(classifier['service'] as { [member: string]: Json })}
          </option>
        ) : null}
        {services.map((service) => (
          <option key={String(service['id'])} value={String(service['id'])} data-supplied>
            {serviceName(service)}
          </option>
        ))}
      </select>
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
    </label>
  );
}

export function BranchEditor(props: {
  state: PlanEditorState;
  candidates: PlanCandidate[];
  problems: BranchProblem[];
  change: (next: PlanEditorState) => void;
}) {
  const { state, candidates, problems } = props;
  const routing = state.branch_routing;
  if (routing === undefined) return null;
  const change = (next: BranchRoutingEditor) => props.change({ ...state, branch_routing: next });
  const at = (branch: number, field: BranchField) =>
    problems.some((problem) => problem.branch === branch && problem.field === field);
  const count = routing.branches.length;
  return (
    <div id="branch-routing">
      <p class="muted">{t('routing_branches_help')}</p>
      <ClassifierChoice classifier={routing.classifier} change={(classifier) => change({ ...routing, classifier })} />
      <Problems problems={problems} branch={null} field="classifier" />
      <ol id="branch-list">
        {routing.branches.map((branch, index) => (
          <li key={index} class="branch" data-branch={index}>
            <fieldset>
              <legend>{t('routing_branch_number', { number: index + 1 })}</legend>
              <div class="actions">
                <button type="button" class="branch-up" disabled={index === 0} onClick={() => change(moveBranch(routing, index, -1))}>
                  {t('routing_branch_up')}
                </button>
                <button type="button" class="branch-down" disabled={index === count - 1} onClick={() => change(moveBranch(routing, index, 1))}>
                  {t('routing_branch_down')}
                </button>
                <button type="button" class="branch-remove" onClick={() => change(removeBranch(routing, index))}>
                  {t('routing_branch_remove')}
                </button>
              </div>
              <TextField id={`branch-${index}-id`} label={t('routing_branch_id')} value={branch.id} max={128} invalid={at(index, 'id')}
                change={(id) => change(updateBranch(routing, index, { id }))} />
              <Problems problems={problems} branch={index} field="id" />
              <TextField id={`branch-${index}-name`} label={t('routing_branch_name')} value={branch.name} max={128} invalid={at(index, 'name')}
                change={(name) => change(updateBranch(routing, index, { name }))} />
              <Problems problems={problems} branch={index} field="name" />
              <TextField id={`branch-${index}-condition`} label={t('routing_branch_condition')} area value={branch.condition} max={4000}
                invalid={at(index, 'condition')} change={(condition) => change(updateBranch(routing, index, { condition }))} />
              <Problems problems={problems} branch={index} field="condition" />
              <CandidatePicker list="branch-candidates" legend={t('routing_list_branch_candidates')} entries={branch.candidates} candidates={candidates}
                change={(entries) => change(updateBranch(routing, index, { candidates: entries }))}>
                <Problems problems={problems} branch={index} field="candidates" />
              </CandidatePicker>
              <CandidatePicker list="branch-primary" legend={t('routing_list_branch_primary')} entries={branch.primary_candidates} candidates={candidates}
                change={(entries) => change(updateBranch(routing, index, { primary_candidates: entries }))}>
                <Problems problems={problems} branch={index} field="primary_candidates" />
              </CandidatePicker>
              <label>
                <input type="checkbox" class="branch-own-judgment" id={`branch-${index}-own-judgment`} checked={branch.judgment !== null}
                  onChange={(event) => {
                    const own = (event.currentTarget as HTMLInputElement).checked;
                    change(updateBranch(routing, index, { judgment: own ? copyJudgment(routing.judgment) : null }));
                  }} />{' '}
                {t('routing_branch_own_judgment')}
              </label>
              {branch.judgment !== null ? (
                <JudgmentFields prefix={`branch-${index}-`} judgment={branch.judgment} missing={missingAt(problems, index)}
                  change={(judgment) => change(updateBranch(routing, index, { judgment }))} />
              ) : null}
              <Problems problems={problems} branch={index} field="judgment" />
            </fieldset>
          </li>
        ))}
      </ol>
      <Problems problems={problems} branch={null} field="branches" />
      <button id="branch-add" type="button" disabled={count >= mostBranches} onClick={() => change(addBranch(routing))}>
        {t('routing_branch_add')}
      </button>
      <label class="field">
        <span>{t('routing_branch_default')}</span>
        <select id="branch-default" value={routing.default_branch_id}
          onChange={(event) => change({ ...routing, default_branch_id: (event.currentTarget as HTMLSelectElement).value })}>
          {routing.branches.some((branch) => branch.id === routing.default_branch_id) ? null : <option value={routing.default_branch_id}>—</option>}
          {routing.branches.map((branch, index) => (
            <option key={index} value={branch.id} data-supplied>
              {branch.name !== '' ? `${branch.name} (${branch.id})` : branch.id}
            </option>
          ))}
        </select>
      </label>
      <Problems problems={problems} branch={null} field="default" />
      <label>
        <input id="branch-reselect" type="checkbox" checked={routing.reselect_on_user_message}
          onChange={(event) => change({ ...routing, reselect_on_user_message: (event.currentTarget as HTMLInputElement).checked })} />{' '}
        {t('routing_branch_reselect')}
      </label>
      <fieldset id="branch-judgment">
        <legend>{t('routing_branch_judgment')}</legend>
        <p class="muted">{t('routing_judgment_help')}</p>
        <JudgmentFields prefix="branches-" judgment={routing.judgment} missing={missingAt(problems, null)} change={(judgment) => change({ ...routing, judgment })} />
        <Problems problems={problems} branch={null} field="judgment" />
      </fieldset>
    </div>
  );
}
