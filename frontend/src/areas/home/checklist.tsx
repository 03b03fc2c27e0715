// The set-up checklist: a service runs, a model source exists, an agent is configured, a plan is
// published. Each step is told from the reads the home page already holds; a step whose read failed is
// shown as unknown rather than as not done, and a service that stopped or does not answer is said so, with
// nothing to open: the service banner offers the way back.
import type { AgentHomeSummary, ComputeManagementSnapshot } from '../../client/home';
import { serviceOutage } from '../../client/service-health';
import { CardHeading } from '../../components/common';
import { navigate } from '../../router';
import { type TextKey, t } from '../../texts';
import type { ReadView } from '../agents/use-read';
import type { SnapshotView } from '../service';

export type StepState = 'done' | 'open' | 'unknown' | 'stopped' | 'not_answering' | 'slow';

export interface ChecklistStep {
  name: 'service' | 'source' | 'agent' | 'plan';
  state: StepState;
}

function known<T>(view: ReadView<T> | SnapshotView, test: (value: T) => boolean): StepState {
  if (view.status === 'loading') return 'unknown';
  if (view.status === 'failed') return 'unknown';
  return test(view.value as T) ? 'done' : 'open';
}

function serviceStep(snapshot: SnapshotView, slow: boolean): StepState {
  if (slow && snapshot.status !== 'failed') return 'slow';
  if (snapshot.status === 'ready') return snapshot.value.service ? 'done' : 'open';
  if (snapshot.status === 'loading') return 'unknown';
  const outage = serviceOutage(snapshot.failure);
  if (outage === 'stopped' || outage === 'not_answering') return outage;
  return outage === 'unavailable' ? 'open' : 'unknown';
}

export function checklist(
  snapshot: SnapshotView,
  sources: ReadView<ComputeManagementSnapshot>,
  agents: ReadView<AgentHomeSummary>,
  // The service is slow to answer the shell's read now.
  slow = false,
): ChecklistStep[] {
  return [
    { name: 'service', state: serviceStep(snapshot, slow) },
    { name: 'source', state: known(sources, (value) => Array.isArray(value.sources) && value.sources.length > 0) },
    {
      name: 'agent',
      state: known(agents, (value) => (value.agents ?? []).some((agent) => agent.configuration_state === 'configured')),
    },
    {
      name: 'plan',
      state: known(snapshot, (value: { catalog?: { plans?: unknown[] } | null }) => (value.catalog?.plans ?? []).length > 0),
    },
  ];
}

const stepTexts: Record<ChecklistStep['name'], { text: TextKey; action: TextKey; path: string }> = {
  service: { text: 'home_step_service', action: 'home_step_service_action', path: '/settings' },
  source: { text: 'home_step_source', action: 'home_step_source_action', path: '/models' },
  agent: { text: 'home_step_agent', action: 'home_step_agent_action', path: '/trial' },
  plan: { text: 'home_step_plan', action: 'home_step_plan_action', path: '/routing' },
};

// A service is said to be running only when it is known to be: otherwise the state after it says what it does.
function stepText(step: ChecklistStep): TextKey {
  const running = step.state === 'done' || step.state === 'open';
  return step.name === 'service' && !running ? 'home_step_service_down' : stepTexts[step.name].text;
}

const stateTexts: Record<StepState, TextKey> = {
  done: 'home_step_done',
  open: 'home_step_open',
  unknown: 'home_step_unknown',
  stopped: 'home_step_stopped',
  not_answering: 'home_step_not_answering',
  slow: 'home_step_slow',
};

export function SetupChecklist({ steps }: { steps: ChecklistStep[] }) {
  return (
    <section id="setup-checklist" class="card">
      <CardHeading text={t('home_checklist_heading')} />
      <ul class="checklist">
        {steps.map((step) => (
          <li key={step.name} data-step={step.name} data-state={step.state}>
            {/* The step, then its state after a separator ("The local service: Slow to answer"). */}
            <span class="step-text">{t(stepText(step))}</span>
            {t('home_label_separator')}
            <span class="step-state">{t(stateTexts[step.state])}</span>
            {step.state === 'open' ? (
              <>
                {' '}
                <button type="button" class="link-button" onClick={() => navigate(stepTexts[step.name].path)}>
                  {t(stepTexts[step.name].action)}
                </button>
              </>
            ) : null}
          </li>
        ))}
      </ul>
    </section>
  );
}
