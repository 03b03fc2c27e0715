// Delegated tasks: the list, and one task with its latest run. While a run is going the page waits for
// its next change (one wait at a time, ended when the page goes away); its output is read a window at a
// time and its result once it has one. Cancelling, continuing and cleaning up a residue go out only
// after the page's own confirm step.
import { useEffect, useState } from 'preact/hooks';

import {
  type WorkerRun,
  type WorkerTask,
  workerTaskCancel,
  workerTaskConfirmResidual,
  workerTaskContinue,
  workerTaskList,
  workerTaskRead,
  workerTaskResult,
  workerTaskStatus,
  workerTaskWait,
} from '../../client/agents';
import { numberText } from '../../client/json';
import { CardHeading, FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import { navigate } from '../../router';
import { type TextKey, t } from '../../texts';
import { PageConfirm } from '../../components/page-confirm';
import { Known } from './known';
import { useRead } from './use-read';
import { inBackground } from '../../client/in-flight';
import {
  type ContinueForm,
  continueInput,
  continueProblem,
  defaultRunTimeout,
  envelopeFailure,
  freshKey,
  permissionPolicies,
  residualPending,
  runActive,
} from './worker-rules';

export const waitSeconds = 20;
const readWindow = 32768;


function RunFacts({ run }: { run: WorkerRun }) {
  return (
    <dl class="run-facts">
      <dt>{t('agents_run_state')}</dt>
      <dd data-fact="run-state">
        <Known prefix="agents_run" value={run.state} />
      </dd>
      {run.continued_from ? (
        <>
          <dt>{t('agents_run_ordinal')}</dt>
          <dd data-fact="run-continues">{t('agents_run_continues')}</dd>
        </>
      ) : null}
      <dt>{t('agents_run_executor')}</dt>
      <dd data-supplied>{run.executor?.display_name ?? run.executor?.harness ?? '—'}</dd>
      {run.cleanup ? (
        <>
          <dt>{t('agents_run_cleanup')}</dt>
          <dd data-fact="cleanup">
            <Known prefix="agents_cleanup" value={run.cleanup} />
          </dd>
        </>
      ) : null}
      {run.scope?.permission_policy ? (
        <>
          <dt>{t('agents_permission_policy')}</dt>
          <dd>
            <Known prefix="agents_policy" value={run.scope.permission_policy} />
          </dd>
        </>
      ) : null}
      {run.failure ? (
        <>
          <dt>{t('agents_run_failure')}</dt>
          <dd data-fact="failure">
            {run.failure.stage ? (
              <>
                <Known prefix="agents_run_stage" value={run.failure.stage} />
                {run.failure.error ? t('colon') : null}
              </>
            ) : null}
            {run.failure.error ? <Known prefix="agents_run_error" value={run.failure.error} /> : null}
          </dd>
        </>
      ) : null}
    </dl>
  );
}

// The run's ids for support: its revision counts the changes of this one run, and starts again with each.
function RunDetails({ run }: { run: WorkerRun }) {
  return <DetailsFold lines={[[t('agents_run_id'), run.run_id], [t('agents_run_revision'), numberText(run.state_revision)]]} />;
}

// The sentence under a run's buttons follows its state: a stop the user asked for is told while this run
// has not ended, and a run the daemon shows as stopping says so whoever asked.
export function runNote(run: WorkerRun, cancelAskedFor: string | null): TextKey | null {
  if (run.state === 'cancelling') return 'agents_cancel_sent';
  return cancelAskedFor === run.run_id && runActive(run) ? 'agents_cancel_sent' : null;
}

export function TaskList() {
  const list = useRead(() => workerTaskList({ limit: 50 }), []);
  const envelope = list.view.status === 'ready' ? list.view.value : null;
  const refusal = envelope ? envelopeFailure(envelope) : null;
  const tasks = envelope?.data?.tasks ?? [];
  return (
    <section id="worker-tasks" class="card" data-status={list.view.status}>
      <CardHeading text={t('agents_tasks_heading')}>
        <button type="button" onClick={list.reload}>
          {t('refresh')}
        </button>
      </CardHeading>
      {list.view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {list.view.status === 'failed' ? <FailureView failure={list.view.failure} /> : null}
      {refusal ? <FailureView failure={refusal} /> : null}
      {envelope && !refusal && tasks.length === 0 ? <p class="muted">{t('agents_tasks_empty')}</p> : null}
      <ul class="task-list">
        {tasks.map((task) => (
          <li key={task.task_id} data-task={task.task_id}>
            <button type="button" class="link-button" onClick={() => navigate(`/agents/tasks/${encodeURIComponent(task.task_id)}`)}>
              <span data-supplied data-id={task.task_id}>
                {task.title ?? t('agents_task_untitled')}
              </span>
            </button>{' '}
            {task.run ? <Known prefix="agents_run" value={task.run.state} /> : null}
            {task.brief ? (
              <div class="muted" data-supplied>
                {task.brief}
              </div>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

// Follows a run while it is going: each wait starts after the previous answer, from the revision seen.
function useRunFollow(initial: WorkerRun | null, onChange: (run: WorkerRun) => void) {
  useEffect(() => {
    if (!initial || !runActive(initial)) return;
    let stopped = false;
    let revision = initial.state_revision;
    const follow = async () => {
      while (!stopped) {
        // A wait for the run's next change is the page following it in the background, not a read the page
        // waits on: it may stay out for its whole time when nothing changes.
        const answer = await inBackground(() =>
          workerTaskWait({ run_id: initial.run_id, after_revision: revision, wait_timeout_secs: waitSeconds }),
        );
        if (stopped) return;
        if (!answer.ok || envelopeFailure(answer.value) || !answer.value.data) return;
        const run = answer.value.data.run;
        if (answer.value.data.changed) {
          revision = run.state_revision;
          onChange(run);
        }
        if (!runActive(run)) return;
      }
    };
    void follow();
    return () => {
      stopped = true;
    };
  }, [initial?.run_id]);
}

function RunOutput({ runId }: { runId: string }) {
  const [text, setText] = useState('');
  const [cursor, setCursor] = useState<string | null>(null);
  const [more, setMore] = useState(false);
  const [loaded, setLoaded] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const read = async (from: string | null) => {
    const answer = await workerTaskRead({ run_id: runId, ...(from ? { cursor: from } : {}), max_bytes: readWindow });
    if (!answer.ok) return setFailure(answer.failure);
    const refusal = envelopeFailure(answer.value);
    if (refusal || !answer.value.data) return setFailure(refusal);
    const data = answer.value.data;
    setText((current) => (from ? current + data.text : data.text));
    setCursor(data.next_cursor ?? null);
    setMore(data.has_more === true);
    setLoaded(true);
  };
  useEffect(() => {
    void read(null);
  }, [runId]);
  return (
    <div class="run-output">
      <h3>{t('agents_run_output')}</h3>
      {text === '' && loaded && !more ? <p class="muted">{t('agents_run_output_empty')}</p> : <pre data-supplied>{text}</pre>}
      {more && cursor ? (
        <button type="button" onClick={() => void read(cursor)}>
          {t('agents_load_more')}
        </button>
      ) : null}
      {failure !== null ? <FailureView failure={failure} /> : null}
    </div>
  );
}

function RunResult({ runId }: { runId: string }) {
  const result = useRead(() => workerTaskResult({ run_id: runId }), [runId]);
  const envelope = result.view.status === 'ready' ? result.view.value : null;
  const refusal = envelope ? envelopeFailure(envelope) : null;
  return (
    <div class="run-result">
      <h3>{t('agents_run_result')}</h3>
      {result.view.status === 'failed' ? <FailureView failure={result.view.failure} /> : null}
      {refusal ? <FailureView failure={refusal} /> : null}
      {envelope?.data ? <pre data-supplied>{envelope.data.text}</pre> : null}
      {envelope?.data?.incomplete ? <p class="muted">{t('agents_result_incomplete')}</p> : null}
    </div>
  );
}

const problemTexts: Record<string, TextKey> = {
  goal: 'agents_continue_goal_required',
  too_long: 'agents_continue_too_long',
  cwd: 'agents_continue_cwd_invalid',
  timeout: 'agents_continue_timeout_invalid',
};

function ContinueTask({ task, done }: { task: WorkerTask; done: () => void }) {
  const [form, setForm] = useState<ContinueForm>({
    goal: '',
    context: '',
    constraints: '',
    acceptance_criteria: '',
    cwd: task.run?.scope?.canonical_cwd ?? '',
    permission_policy: (task.run?.scope?.permission_policy as ContinueForm['permission_policy']) ?? 'approve_reads',
    run_timeout_secs: defaultRunTimeout,
  });
  const [failure, setFailure] = useState<unknown>(null);
  const problem = continueProblem(form);
  const latest = task.latest_run_id ?? task.run?.run_id ?? null;
  const field = (name: keyof ContinueForm) => (event: Event) => {
    const value = (event.currentTarget as HTMLInputElement).value;
    setForm((current) => ({ ...current, [name]: name === 'run_timeout_secs' ? Number(value) : value }));
  };
  const send = async () => {
    if (latest === null || problem !== null) return;
    const answer = await workerTaskContinue(continueInput(task.task_id, latest, form, freshKey('continue')));
    const refusal = answer.ok ? envelopeFailure(answer.value) : answer.failure;
    setFailure(refusal ?? null);
    if (!refusal) done();
  };
  return (
    <div class="continue-task">
      <h3>{t('agents_continue_heading')}</h3>
      <label>
        {t('agents_continue_goal')}
        <textarea id="continue-goal" value={form.goal} onInput={field('goal')} />
      </label>
      <label>
        {t('agents_continue_context')}
        <textarea value={form.context} onInput={field('context')} />
      </label>
      <label>
        {t('agents_continue_constraints')}
        <textarea value={form.constraints} onInput={field('constraints')} />
      </label>
      <label>
        {t('agents_continue_acceptance')}
        <textarea value={form.acceptance_criteria} onInput={field('acceptance_criteria')} />
      </label>
      <div class="form-row">
        <label>
          {t('agents_continue_cwd')} <input value={form.cwd} onInput={field('cwd')} />
        </label>
        <label>
          {t('agents_permission_policy')}{' '}
          <select id="continue-policy" value={form.permission_policy} onChange={field('permission_policy')}>
            {permissionPolicies.map((policy) => (
              <option key={policy} value={policy}>
                {t(`agents_policy_${policy}` as TextKey)}
              </option>
            ))}
          </select>
        </label>
        <label>
          {t('agents_continue_timeout')} <input type="number" min={1} max={86400} value={form.run_timeout_secs} onInput={field('run_timeout_secs')} />
        </label>
      </div>
      {problem !== null && form.goal !== '' ? <p class="failure">{t(problemTexts[problem] ?? 'agents_continue_goal_required')}</p> : null}
      <PageConfirm id="continue-task" defaultAction label={t('agents_continue')} question={t('agents_continue_question')} confirmLabel={t('agents_continue_confirm')} disabled={problem !== null || latest === null} confirm={() => void send()} />
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </div>
  );
}

export function TaskDetail({ taskId }: { taskId: string }) {
  const status = useRead(() => workerTaskStatus({ task_id: taskId }), [taskId]);
  const [run, setRun] = useState<WorkerRun | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  // The run whose stop the user asked for.
  const [cancelAskedFor, setCancelAskedFor] = useState<string | null>(null);
  const envelope = status.view.status === 'ready' ? status.view.value : null;
  const refusal = envelope ? envelopeFailure(envelope) : null;
  const task = envelope?.data?.task ?? null;
  const shown = run && task && run.run_id === task.run?.run_id ? run : task?.run ?? null;
  useRunFollow(task?.run ?? null, setRun);
  const note = shown ? runNote(shown, cancelAskedFor) : null;

  const cancel = async () => {
    if (!shown) return;
    const answer = await workerTaskCancel({ run_id: shown.run_id, idempotency_key: freshKey('cancel'), reason: '' });
    const problem = answer.ok ? envelopeFailure(answer.value) : answer.failure;
    setFailure(problem ?? null);
    if (!problem) {
      setCancelAskedFor(shown.run_id);
      status.reload();
    }
  };
  const cleanUp = async () => {
    if (!shown) return;
    const answer = await workerTaskConfirmResidual({
      run_id: shown.run_id,
      expected_revision: shown.state_revision,
      idempotency_key: freshKey('residual'),
      user_confirmed: true,
    });
    const problem = answer.ok ? envelopeFailure(answer.value) : answer.failure;
    setFailure(problem ?? null);
    if (!problem && answer.ok && answer.value.data) setRun(answer.value.data);
  };

  return (
    <section id="worker-task" class="card" data-task={taskId} data-status={status.view.status}>
      <div class="card-heading">
        {task?.title ? (
          <h2>
            <span data-supplied>{task.title}</span>
          </h2>
        ) : (
          <h2>{t('agents_task_untitled')}</h2>
        )}
        <button type="button" onClick={() => navigate('/agents/tasks')}>
          {t('agents_back_to_tasks')}
        </button>
      </div>
      {status.view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {status.view.status === 'failed' ? <FailureView failure={status.view.failure} /> : null}
      {refusal ? <FailureView failure={refusal} /> : null}
      {task?.brief ? <p data-supplied>{task.brief}</p> : null}
      {shown ? (
        <>
          <RunFacts run={shown} />
          <div class="actions">
            {runActive(shown) ? (
              <PageConfirm id="cancel-run" label={t('agents_cancel_run')} question={t('agents_cancel_question')} confirmLabel={t('agents_cancel_confirm')} confirm={() => void cancel()} />
            ) : null}
            {residualPending(shown) ? (
              <PageConfirm id="clean-residual" label={t('agents_residual')} question={t('agents_residual_question')} confirm={() => void cleanUp()} />
            ) : null}
          </div>
          {note !== null ? <p>{t(note)}</p> : null}
          {failure !== null ? <FailureView failure={failure} change /> : null}
          <RunDetails run={shown} />
          <RunOutput key={shown.run_id} runId={shown.run_id} />
          {shown.result_available ? <RunResult runId={shown.run_id} /> : null}
          {!runActive(shown) && task ? <ContinueTask task={task} done={status.reload} /> : null}
        </>
      ) : null}
    </section>
  );
}
