// An agent's checks: each scope it takes answers passed or not passed; the live check makes real model
// calls after the program's own question in the page, and tells how many of the asked calls passed. The
// Codex desktop agent can also be started as its own instance.
import { useState } from 'preact/hooks';

import {
  type AgentCheckCompletion,
  type LiveCheckTarget,
  checkAgentAuthentication,
  checkAgentLive,
  launchCodexDesktop,
} from '../../client/agents';
import { numberText } from '../../client/json';
import { FailureView } from '../../components/common';
import { askingAbout } from '../../confirmations';
import { agentName } from '../../names';
import { currentLanguage, t, tValue } from '../../texts';
import { type CheckScope, checkInput, checkScopes, codexDesktopAgent, liveTarget } from './agent-settings';

type Badge = { status: 'running' } | { status: 'passed' } | { status: 'failed' } | { status: 'error'; failure: unknown };

function BadgeView({ badge }: { badge: Badge | undefined }) {
  if (!badge) return null;
  if (badge.status === 'error') return <FailureView failure={badge.failure} change />;
  return (
    <span class={`badge badge-${badge.status}`} data-badge={badge.status}>
      {t(`agents_check_${badge.status}`)}
    </span>
  );
}

export function LiveCompletion({ completion }: { completion: AgentCheckCompletion }) {
  if (!completion.accepted) return <p class="muted" data-live="declined">{t('agents_live_declined')}</p>;
  return (
    <p data-live={completion.state ?? ''}>
      {/* Two sentences, set apart as the language sets sentences apart: by a space in English, by nothing
          after a full-width stop in Chinese. */}
      {t('agents_live_sentences', {
        state: tValue('agents_live_state', completion.state ?? 'unknown'),
        calls: t('agents_live_calls', {
          count: numberText(completion.call_count),
          requested: numberText(completion.requested_call_count),
        }),
      })}
    </p>
  );
}

// `collaborationOff`: the agent routes no task through Norvane, so its collaboration has nothing to check;
// a result from before it was handed back or set up no longer stands.
export function AgentChecks(props: { agentId: string; targets: readonly LiveCheckTarget[] | undefined; collaborationOff?: boolean }) {
  const { agentId, targets } = props;
  const collaborationOff = props.collaborationOff === true;
  const [badges, setBadges] = useState<Partial<Record<CheckScope, Badge>>>({});
  const [checkedWhileOff, setCheckedWhileOff] = useState(collaborationOff);
  if (checkedWhileOff !== collaborationOff) {
    setCheckedWhileOff(collaborationOff);
    setBadges(({ collaboration: _dropped, ...others }) => others);
  }
  const [live, setLive] = useState<{ status: 'running' } | { status: 'done'; completion: AgentCheckCompletion } | { status: 'error'; failure: unknown } | null>(null);
  const target = liveTarget(agentId, targets);
  const scopes = checkScopes(agentId).filter((scope) => scope !== 'live');

  const run = async (scope: CheckScope) => {
    setBadges((current) => ({ ...current, [scope]: { status: 'running' } }));
    const answer = await checkAgentAuthentication(checkInput(agentId, currentLanguage(), scope));
    const badge: Badge = answer.ok ? { status: answer.value === true ? 'passed' : 'failed' } : { status: 'error', failure: answer.failure };
    setBadges((current) => ({ ...current, [scope]: badge }));
  };

  const runLive = async () => {
    if (!target) return;
    setLive({ status: 'running' });
    // The program's question names the agent by its own name for it; the page asks by the page's name.
    const question = t('agents_live_question', { agent: agentName(agentId), count: numberText(target.client_model_ids.length) });
    const answer = await askingAbout({ question }, () => checkAgentLive(checkInput(agentId, currentLanguage(), 'live', target)));
    setLive(answer.ok ? { status: 'done', completion: answer.value } : { status: 'error', failure: answer.failure });
  };

  return (
    <div class="agent-checks" data-checks={agentId}>
      <ul class="check-list">
        {scopes.map((scope) => (
          <li key={scope} data-scope={scope}>
            <button
              type="button"
              class="check-button"
              disabled={badges[scope]?.status === 'running' || (scope === 'collaboration' && collaborationOff)}
              onClick={() => void run(scope)}
            >
              {t(`agents_check_${scope}`)}
            </button>{' '}
            {scope === 'collaboration' && collaborationOff ? (
              <span class="muted" data-check-off>
                {t('agents_check_collaboration_off')}
              </span>
            ) : (
              <BadgeView badge={badges[scope]} />
            )}
          </li>
        ))}
        {checkScopes(agentId).includes('live') ? (
          <li data-scope="live">
            <button type="button" class="live-check" disabled={!target || live?.status === 'running'} onClick={() => void runLive()}>
              {t('agents_check_live')}
            </button>
            {!target ? <span class="muted"> {t('agents_live_no_target')}</span> : null}
            {live?.status === 'running' ? <span class="muted"> {t('agents_check_running')}</span> : null}
            {live?.status === 'done' ? <LiveCompletion completion={live.completion} /> : null}
            {live?.status === 'error' ? <FailureView failure={live.failure} change /> : null}
          </li>
        ) : null}
      </ul>
      <p class="muted">{t('agents_live_note')}</p>
    </div>
  );
}

// Starts the Codex desktop app as the instance Norvane prepared for this context.
export function CodexLaunch({ agentId, contextId }: { agentId: string; contextId: string | null }) {
  const [state, setState] = useState<{ status: 'idle' | 'running' } | { status: 'started'; preserved: string } | { status: 'failed'; failure: unknown }>({
    status: 'idle',
  });
  if (agentId !== codexDesktopAgent || contextId === null) return null;
  const launch = async () => {
    setState({ status: 'running' });
    const answer = await launchCodexDesktop(contextId);
    setState(
      answer.ok ? { status: 'started', preserved: numberText(answer.value.preserved_skills) } : { status: 'failed', failure: answer.failure },
    );
  };
  return (
    <div class="codex-launch">
      <button type="button" id={`launch-${contextId}`} class="codex-launch-button" disabled={state.status === 'running'} onClick={() => void launch()}>
        {t('agents_codex_launch')}
      </button>
      {state.status === 'started' ? (
        <p data-launched="true">{t('agents_codex_started', { count: state.preserved })}</p>
      ) : null}
      {state.status === 'failed' ? <FailureView failure={state.failure} change /> : null}
    </div>
  );
}
