// One agent of the snapshot: its state and facets, and the forms that change it, each in a file of its own
// under card/. Every change goes out as a settings preview; a change that only restores is asked about by
// the program itself, any other is applied at once. A failed operation can be tried again after the page's
// own confirm step.
import { useState } from 'preact/hooks';

import type { AgentEntry, AgentPlan } from '../../client/agents';
import type { TrackedChange } from '../../components/operation-tracker';
import { type PlanNames, agentName } from '../../names';
import { t } from '../../texts';
import { useEditsClaim } from '../../unsaved-work';
import { agentKind, collaborationIsOff, keepSpec } from './agent-settings';
import { useChange } from './card/change';
import { CollaborationForm } from './card/collaboration-form';
import { AgentFacts } from './card/facts';
import { ModelForm } from './card/model-form';
import { useModelChoice } from './card/model-choice';
import { SettingsRetry } from './card/settings-retry';
import { SkillForm } from './card/skill-form';
import { TokenForm } from './card/token-form';
import { AgentChecks, CodexLaunch } from './checks';
import { Known } from './known';

export function AgentCard(props: { entry: AgentEntry; plans: AgentPlan[]; planNames: PlanNames; reload: () => void }) {
  const { entry, plans, planNames, reload } = props;
  const settings = entry.settings ?? null;
  const contextId = entry.context_id ?? null;
  const kind = agentKind(entry.agent_id);
  const choice = useModelChoice(entry, plans);
  const [token, setToken] = useState('');
  useEditsClaim(true, token, { text: 'work_agent_token', name: () => agentName(entry.agent_id) });
  const change = useChange(reload);
  const tracked: TrackedChange = { text: 'tracker_agent_settings', name: () => agentName(entry.agent_id) };
  const base = contextId !== null ? keepSpec(contextId, entry.native_target) : null;

  return (
    <article class="card agent-card" data-agent={entry.agent_id} data-context={contextId ?? ''}>
      <div class="card-heading">
        <h2>
          <span data-supplied>{agentName(entry.agent_id)}</span>
        </h2>
        <span>
          <Known prefix="agents_configuration" value={entry.configuration_state ?? ''} name="configuration" />
          {entry.version ? <small class="muted" data-supplied> {entry.version}</small> : null}
        </span>
      </div>
      {entry.status_error ? (
        <p class="failure" data-supplied>
          {entry.status_error}
        </p>
      ) : null}
      {contextId === null || kind === null ? <p class="muted">{t('agents_not_configurable')}</p> : null}
      {settings ? <AgentFacts settings={settings} planNames={planNames} /> : null}
      {base !== null && kind !== null ? (
        <>
          <ModelForm entry={entry} plans={plans} planNames={planNames} kind={kind} base={base} choice={choice} change={change} tracked={tracked} />
          <CollaborationForm entry={entry} base={base} change={change} tracked={tracked} />
          <SkillForm entry={entry} base={base} change={change} tracked={tracked} />
          <TokenForm token={token} setToken={setToken} base={base} model={choice.model} change={change} tracked={tracked} />
          <SettingsRetry entry={entry} reload={reload} />

          <h3>{t('agents_checks_heading')}</h3>
          <AgentChecks
            agentId={entry.agent_id}
            targets={settings?.live_check_targets}
            collaborationOff={collaborationIsOff(settings?.collaboration?.state)}
          />
          <CodexLaunch agentId={entry.agent_id} contextId={contextId} />
        </>
      ) : null}
    </article>
  );
}
