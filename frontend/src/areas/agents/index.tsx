// The agents area: the agents with their settings, checks and launch ("/agents"), the delegated tasks
// ("/agents/tasks", one task at "/agents/tasks/<id>") and what those tasks run with ("/agents/workers").

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/agents';
import '../../messages/trial';
import '../../styles/agent-areas.css';

import { agentSnapshot } from '../../client/agents';
import { CardHeading, FailureView } from '../../components/common';
import { type PlanNames, planNamesOf } from '../../names';
import { navigate, useSubpath } from '../../router';
import { type TextKey, t } from '../../texts';
import type { AreaProps } from '../area-props';
import { AgentCard } from './agent-card';
import { TaskDetail, TaskList } from './tasks';
import { useRead } from './use-read';
import { Dependencies, Executors, WorkPlans } from './workers';

const pages: [string, TextKey][] = [
  ['', 'agents_page_agents'],
  ['tasks', 'agents_page_tasks'],
  ['workers', 'agents_page_workers'],
];

function AgentList({ planNames }: { planNames: PlanNames }) {
  const snapshot = useRead(() => agentSnapshot(null), []);
  const value = snapshot.view.status === 'ready' ? snapshot.view.value : null;
  const plans = value?.plans?.plans ?? [];
  return (
    <>
      <section id="agents-overview" class="card" data-status={snapshot.view.status}>
        <CardHeading text={t('agents_list_heading')}>
          <button id="agents-refresh" type="button" onClick={snapshot.reload}>
            {t('refresh')}
          </button>
        </CardHeading>
        {snapshot.view.status === 'loading' ? <p>{t('loading')}</p> : null}
        {snapshot.view.status === 'failed' ? <FailureView failure={snapshot.view.failure} /> : null}
        {value && value.agents.length === 0 ? <p class="muted">{t('agents_empty')}</p> : null}
        {value && value.agents.length > 0 ? <p class="muted">{t('agents_list_intro')}</p> : null}
        {value && !value.trusted_authority ? <p class="muted">{t('agents_untrusted')}</p> : null}
      </section>
      {(value?.agents ?? []).map((entry) => (
        <AgentCard key={`${entry.agent_id}:${entry.context_id ?? ''}`} entry={entry} plans={plans} planNames={planNames} reload={snapshot.reload} />
      ))}
    </>
  );
}

export function AgentsArea({ snapshot }: AreaProps) {
  const [page = '', id] = useSubpath();
  return (
    <div class="area" data-area="agents" data-layout="column">
      <h1>{t('agents_heading')}</h1>
      <nav class="tabs" aria-label={t('agents_heading')}>
        {pages.map(([path, label]) => {
          const href = path === '' ? '/agents' : `/agents/${path}`;
          return (
            <a
              key={path}
              href={href}
              data-tab={path || 'agents'}
              aria-current={page === path ? 'page' : undefined}
              onClick={(event) => {
                event.preventDefault();
                navigate(href);
              }}
            >
              {t(label)}
            </a>
          );
        })}
      </nav>
      {page === 'tasks' && id ? <TaskDetail taskId={decodeURIComponent(id)} /> : null}
      {page === 'tasks' && !id ? <TaskList /> : null}
      {page === 'workers' ? (
        <>
          <Executors />
          <WorkPlans />
          <Dependencies />
        </>
      ) : null}
      {page !== 'tasks' && page !== 'workers' ? <AgentList planNames={planNamesOf(snapshot)} /> : null}
    </div>
  );
}
