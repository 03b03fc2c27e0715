// What delegated tasks run with: the executors and what each can do, the plans tasks may use, and the
// programs each harness is started with. A new choice of programs is prepared first (the desktop checks
// the files and shows them resolved) and must be confirmed within 60 seconds, else prepared again.
import { useEffect, useState } from 'preact/hooks';

import {
  type DependenciesView,
  type DependencySelectRequest,
  type ExecutorCapability,
  workerDependenciesDiscover,
  workerDependenciesSelectCancel,
  workerDependenciesSelectConfirm,
  workerDependenciesSelectPrepare,
  workerExecutorAvailability,
  workerTaskPlans,
} from '../../client/agents';
import { sendingConfirmed } from '../../client/in-flight';
import type { Json } from '../../client/json';
import { CardHeading, CodeFold, FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import { currentLanguage, t } from '../../texts';
import { Known, hasText } from './known';
import { useRead } from './use-read';
import { envelopeFailure, harnesses, launchForm, secondsLeft, selectionRequest } from './worker-rules';

function Capability({ name, capability }: { name: string; capability: ExecutorCapability | undefined }) {
  if (!capability) return null;
  return (
    <li data-capability={name} data-state={capability.state}>
      <Known prefix="agents_capability" value={name} />
      {t('agents_label_separator')}
      <Known prefix="agents_availability" value={capability.state} />
      {capability.reason ? (
        <small class="muted">
          {' '}
          <Known prefix="codes_worker_reason" value={capability.reason} />
        </small>
      ) : null}
    </li>
  );
}

// How to install a component the daemon has no command for: the advice for its reason, or the general
// advice with the reason once, small.
function InstallAdvice({ reason }: { reason: string }) {
  if (hasText('codes_install', reason)) return <Known prefix="codes_install" value={reason} />;
  return (
    <>
      {t('codes_install_unknown')}
      {reason ? <CodeFold code={reason} /> : null}
    </>
  );
}

export function Executors() {
  const executors = useRead(workerExecutorAvailability, []);
  const list = executors.view.status === 'ready' ? executors.view.value.executors ?? [] : [];
  return (
    <section id="worker-executors" class="card" data-status={executors.view.status}>
      <CardHeading text={t('agents_executors_heading')} />
      {executors.view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {executors.view.status === 'failed' ? <FailureView failure={executors.view.failure} /> : null}
      <ul>
        {list.map((executor) => (
          <li key={executor.harness} data-executor={executor.harness} data-state={executor.state}>
            <strong>
              <Known prefix="agents_harness" value={executor.harness} supplied />
            </strong>{' '}
            <Known prefix="agents_availability" value={executor.state} />
            {executor.reason ? (
              <small class="muted">
                {' '}
                <Known prefix="codes_worker_reason" value={executor.reason} />
              </small>
            ) : null}
            <ul class="capabilities">
              <Capability name="start_approve_all" capability={executor.start_approve_all} />
              <Capability name="cancel" capability={executor.cancel} />
              <Capability name="continue_session" capability={executor.continue_session} />
              <Capability name="restricted_policy" capability={executor.restricted_policy} />
            </ul>
          </li>
        ))}
      </ul>
    </section>
  );
}

export function WorkPlans() {
  const plans = useRead(workerTaskPlans, []);
  const envelope = plans.view.status === 'ready' ? plans.view.value : null;
  const refusal = envelope ? envelopeFailure(envelope) : null;
  const list = envelope?.data?.plans ?? [];
  return (
    <section id="worker-plans" class="card" data-status={plans.view.status}>
      <CardHeading text={t('agents_work_plans_heading')} />
      {plans.view.status === 'failed' ? <FailureView failure={plans.view.failure} /> : null}
      {refusal ? <FailureView failure={refusal} /> : null}
      {envelope && !refusal && list.length === 0 ? <p class="muted">{t('agents_work_plans_empty')}</p> : null}
      <ul>
        {list.map((plan) => (
          <li key={plan.agent_plan_id} data-plan={plan.agent_plan_id} data-availability={plan.availability}>
            <strong data-supplied>{plan.display_name ?? plan.alias ?? plan.agent_plan_id}</strong>{' '}
            <Known prefix="agents_availability" value={plan.availability} />
            {plan.harness ? (
              <>
                {' · '}
                <Known prefix="agents_harness" value={plan.harness} supplied />
              </>
            ) : null}
            {plan.purpose ? <div data-supplied>{plan.purpose}</div> : null}
            {plan.reason && (currentLanguage() === 'en' || /\p{Script=Han}/u.test(plan.reason)) ? (
              <div class="muted">
                {t('agents_plan_service_reason')}
                <span data-supplied>{plan.reason}</span>
              </div>
            ) : null}
            {/* The service words its reason in English: a Chinese page keeps it for support under Details. */}
            {plan.reason && currentLanguage() !== 'en' && !/\p{Script=Han}/u.test(plan.reason) ? (
              <DetailsFold lines={[[t('agents_plan_service_reason_label'), plan.reason]]} />
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}

type Prepared = { confirmation_id: string; selection: DependencySelectRequest; expires_at_ms: Json };

// The countdown of a prepared selection: seconds left, ticking once a second while shown.
function useSecondsLeft(prepared: Prepared | null): number {
  const [now, setNow] = useState(() => Date.now());
  useEffect(() => {
    if (!prepared) return;
    setNow(Date.now());
    const timer = window.setInterval(() => setNow(Date.now()), 1000);
    return () => window.clearInterval(timer);
  }, [prepared]);
  return prepared ? secondsLeft(prepared.expires_at_ms, now) : 0;
}

function SelectionForm({ view, harness, changed }: { view: DependenciesView; harness: string; changed: (next: DependenciesView) => void }) {
  const selected = (view.selected ?? []).find((entry) => entry.harness === harness);
  const [paths, setPaths] = useState({ cli: selected?.cli_path ?? '', adapter: selected?.adapter_path ?? '', node: selected?.node_path ?? '' });
  const [prepared, setPrepared] = useState<Prepared | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const left = useSecondsLeft(prepared);
  const form = launchForm(harness);
  const request = selectionRequest(view, harness, paths);
  const found = (component: string) =>
    (view.candidates ?? []).filter((candidate) => candidate.harness === harness && candidate.component === component && candidate.state === 'found');

  const prepare = async () => {
    if (!request) return;
    setBusy(true);
    const answer = await workerDependenciesSelectPrepare(request);
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setPrepared(answer.ok ? (answer.value as Prepared) : null);
  };
  const confirm = async () => {
    if (!prepared) return;
    setBusy(true);
    // Sent at the user's word: until it is answered, Quit asks about it.
    const answer = await sendingConfirmed(() => workerDependenciesSelectConfirm({ confirmation_id: prepared.confirmation_id }));
    setBusy(false);
    setPrepared(null);
    const refusal = answer.ok ? envelopeFailure(answer.value) : answer.failure;
    setFailure(refusal ?? null);
    if (!refusal && answer.ok && answer.value.data) changed(answer.value.data);
  };
  const cancel = async () => {
    if (!prepared) return;
    const id = prepared.confirmation_id;
    setPrepared(null);
    const answer = await workerDependenciesSelectCancel({ confirmation_id: id });
    setFailure(answer.ok ? null : answer.failure);
  };

  const pathField = (component: 'cli' | 'adapter' | 'node', label: string) => {
    const options = found(component);
    return (
      <label>
        {label}{' '}
        <input
          class={`dependency-${component}`}
          list={`found-${harness}-${component}`}
          value={paths[component]}
          onInput={(event) => setPaths((current) => ({ ...current, [component]: (event.currentTarget as HTMLInputElement).value }))}
        />
        <datalist id={`found-${harness}-${component}`}>
          {options.map((candidate) => (
            <option key={candidate.path} value={candidate.path} />
          ))}
        </datalist>
      </label>
    );
  };

  return (
    <div class="dependency-selection" data-harness={harness}>
      <div class="form-row">
        {pathField('cli', t('agents_dependency_cli'))}
        {form.adapter !== 'none' ? pathField('adapter', t('agents_dependency_adapter')) : null}
        {form.node !== 'none' ? pathField('node', t('agents_dependency_node')) : null}
        <button type="button" class="dependency-prepare" data-default-action disabled={busy || request === null || prepared !== null} onClick={() => void prepare()}>
          {t('agents_dependency_prepare')}
        </button>
      </div>
      {prepared ? (
        <div class="confirm-step" data-prepared={prepared.confirmation_id}>
          <p>{left > 0 ? t('agents_dependency_confirm_within', { seconds: left }) : t('agents_dependency_expired')}</p>
          <ul>
            {(['cli_path', 'adapter_path', 'node_path'] as const).map((key) =>
              prepared.selection[key] ? (
                <li key={key}>
                  <code data-supplied>{prepared.selection[key]}</code>
                </li>
              ) : null,
            )}
          </ul>
          <div class="actions">
            <button type="button" class="dependency-confirm" disabled={busy || left === 0} onClick={() => void confirm()}>
              {t('agents_confirm')}
            </button>
            <button type="button" class="dependency-cancel" onClick={() => void cancel()}>
              {t('cancel')}
            </button>
          </div>
        </div>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </div>
  );
}

export function Dependencies() {
  const discover = useRead(() => workerDependenciesDiscover({}), []);
  const [override, setOverride] = useState<DependenciesView | null>(null);
  const envelope = discover.view.status === 'ready' ? discover.view.value : null;
  const refusal = envelope ? envelopeFailure(envelope) : null;
  const view = override ?? envelope?.data ?? null;
  return (
    <section id="worker-dependencies" class="card" data-status={discover.view.status}>
      <CardHeading text={t('agents_dependencies_heading')}>
        <button
          type="button"
          onClick={() => {
            setOverride(null);
            discover.reload();
          }}
        >
          {t('refresh')}
        </button>
      </CardHeading>
      {discover.view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {discover.view.status === 'failed' ? <FailureView failure={discover.view.failure} /> : null}
      {refusal ? <FailureView failure={refusal} /> : null}
      {view
        ? harnesses.map((harness) => {
            const candidates = (view.candidates ?? []).filter((candidate) => candidate.harness === harness);
            const hints = (view.install_hints ?? []).filter((hint) => hint.harness === harness);
            return (
              <div key={harness} class="harness" data-harness={harness}>
                <h3>
                  <Known prefix="agents_harness" value={harness} supplied />
                </h3>
                <ul>
                  {candidates.map((candidate) => (
                    <li key={`${candidate.component}:${candidate.path}`} data-state={candidate.state}>
                      <Known prefix="agents_component" value={candidate.component} />
                      {t('colon')}
                      <code data-supplied>{candidate.path}</code>{' '}
                      <Known prefix="agents_candidate" value={candidate.state} />
                    </li>
                  ))}
                  {hints.map((hint) => (
                    <li key={`hint-${hint.component}`} class="muted">
                      {t('agents_install_hint')}{hint.command ? <code data-supplied>{hint.command}</code> : <InstallAdvice reason={hint.reason_code ?? ''} />}
                    </li>
                  ))}
                </ul>
                <SelectionForm key={`${harness}-${JSON.stringify(view.selected ?? [])}`} view={view} harness={harness} changed={setOverride} />
              </div>
            );
          })
        : null}
    </section>
  );
}
