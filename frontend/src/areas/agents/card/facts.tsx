// The state of each of an agent's facets, and of each surface it was set up on.
import { Fragment } from 'preact';

import type { AgentModelSettings } from '../../../client/agents';
import { type PlanNames, planName } from '../../../names';
import { t } from '../../../texts';
import { collaborationIsOff, selectedPlan } from '../agent-settings';
import { Known } from '../known';
import { SurfaceName } from '../surface-name';

export function AgentFacts({ settings, planNames }: { settings: AgentModelSettings; planNames: PlanNames }) {
  const current = selectedPlan(settings.current_selection);
  return (
    <dl>
      <dt>{t('agents_facet_model')}</dt>
      <dd data-fact="model-state">
        <Known prefix="agents_state" value={settings.state ?? ''} />
        {current !== null ? (
          <>
            {' · '}
            <span data-supplied data-id={current}>
              {planName(planNames, current)}
            </span>
          </>
        ) : null}
      </dd>
      <dt>{t('agents_facet_collaboration')}</dt>
      <dd data-fact="collaboration-state">
        <Known prefix="agents_state" value={settings.collaboration?.state ?? ''} />
        {/* Handed back or never set up, the agent keeps its own settings: Norvane routes none of its tasks. */}
        {collaborationIsOff(settings.collaboration?.state) ? (
          <>
            {' · '}
            {t('agents_collaboration_off')}
          </>
        ) : null}
      </dd>
      <dt>{t('agents_facet_management_skill')}</dt>
      <dd data-fact="skill-state">
        <Known prefix="agents_state" value={settings.management_skill?.state ?? ''} />
      </dd>
      {(settings.surface_results ?? []).map((result) => (
        <Fragment key={result.surface}>
          <dt>
            <SurfaceName surface={result.surface} />
          </dt>
          <dd data-fact={`surface-${result.surface}`}>
            <Known prefix="agents_surface_state" value={result.state} />
          </dd>
        </Fragment>
      ))}
    </dl>
  );
}
