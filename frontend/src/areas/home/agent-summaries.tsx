// Every agent on the home page: its configuration state, the state of each settings facet, and the
// plan its model settings route through now.
import type { AgentHomeSummary, AgentModelAssociations, FacetSummary } from '../../client/home';
import { serviceOutage } from '../../client/service-health';
import { CardHeading, FailureView } from '../../components/common';
import { navigate } from '../../router';
import { type PlanNames, agentName, planName } from '../../names';
import { t, tValue } from '../../texts';
import { formatList } from '../../format';
import { selectionPlans } from '../routing/routing-rules';
import { Known } from '../agents/known';
import type { ReadView } from '../agents/use-read';

// A facet in the words the agent's card uses for the same state: a configure on record reads "Configured",
// a restore "Restored", nothing on record "Not configured".
export function facetState(facet: FacetSummary): string {
  if (facet.state === 'recorded') return facet.action === 'restore' ? 'restored' : 'configured';
  return facet.state ?? '';
}

function FacetLine({ name, facet }: { name: 'model' | 'collaboration' | 'management_skill'; facet: FacetSummary | undefined }) {
  if (!facet) return null;
  return (
    <li data-facet={name} data-state={facet.state ?? ''}>
      {tValue('agents_facet', name)}
      {t('home_label_separator')}
      <Known prefix="agents_facet_state" value={facetState(facet)} />
    </li>
  );
}

// Both reads wait for the service: the card says so once.
function bothWait(summary: ReadView<AgentHomeSummary>, failure: unknown): boolean {
  return summary.status === 'failed' && serviceOutage(summary.failure) !== null && serviceOutage(failure) !== null;
}

export function AgentSummaries(props: { summary: ReadView<AgentHomeSummary>; associations: ReadView<AgentModelAssociations>; plans: PlanNames }) {
  const { summary, associations, plans } = props;
  const models = new Map(
    associations.status === 'ready' ? (associations.value.agents ?? []).map((entry) => [entry.agent_id, entry.current_selection]) : [],
  );
  const agents = summary.status === 'ready' ? summary.value.agents ?? [] : [];
  return (
    <section id="home-agents" class="card" data-status={summary.status}>
      <CardHeading text={t('home_agents_heading')}>
        <button type="button" onClick={() => navigate('/agents')}>
          {t('home_agents_open')}
        </button>
      </CardHeading>
      {summary.status === 'loading' ? <p>{t('loading')}</p> : null}
      {summary.status === 'failed' ? <FailureView failure={summary.failure} /> : null}
      {associations.status === 'failed' && !bothWait(summary, associations.failure) ? (
        <FailureView failure={associations.failure} />
      ) : null}
      {summary.status === 'ready' && agents.length === 0 ? <p class="muted">{t('home_agents_empty')}</p> : null}
      {associations.status === 'ready' && !associations.value.complete ? <p class="muted">{t('home_models_incomplete')}</p> : null}
      <ul class="agent-summaries">
        {agents.map((agent) => {
          // Every plan the selection routes through, as Smart routing lists them ("Main and Saver").
          const chosen = models.has(agent.agent_id) ? selectionPlans(models.get(agent.agent_id)) : [];
          return (
            <li key={agent.agent_id} data-agent={agent.agent_id}>
              <strong data-supplied data-id={agent.agent_id}>{agentName(agent.agent_id)}</strong>{' '}
              <span data-state={agent.configuration_state}>
                <Known prefix="agents_configuration" value={agent.configuration_state} />
              </span>
              <div class="muted" data-current-model>
                {t('home_current_model')}
                {t('home_label_separator')}
                {chosen.length > 0 ? (
                  <span data-supplied data-id={chosen.join(' ')}>
                    {formatList(chosen.map((plan) => planName(plans, plan)))}
                  </span>
                ) : (
                  t('home_no_model')
                )}
              </div>
              {agent.facets ? (
                <ul class="facets">
                  <FacetLine name="model" facet={agent.facets.model} />
                  <FacetLine name="collaboration" facet={agent.facets.collaboration} />
                  <FacetLine name="management_skill" facet={agent.facets.management_skill} />
                </ul>
              ) : null}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
