// A connection check's outcome: its five stages in order (reachable, authenticated, model list read,
// protocol chosen, a real request answered), the issues the daemon found, and the route its request took.
import type { Json } from '../../client/json';
import type { ConnectionCheckView, NetworkCheckEvidence, NetworkRouteView } from '../../client/models';
import { CodeFold, CodeText, ReasonText } from '../../components/common';
import { type TextKey, t } from '../../texts';
import { ValueText } from './value-text';

export const checkStages: readonly { stage: 'reachability' | 'authentication' | 'directory' | 'protocol' | 'inference'; label: TextKey }[] = [
  { stage: 'reachability', label: 'models_stage_reachability' },
  { stage: 'authentication', label: 'models_stage_authentication' },
  { stage: 'directory', label: 'models_stage_directory' },
  { stage: 'protocol', label: 'models_stage_protocol' },
  { stage: 'inference', label: 'models_stage_inference' },
];

const goodOutcomes = new Set(['reachable', 'not_required', 'verified', 'available', 'selected']);
const idleOutcomes = new Set(['not_run']);

// How a stage's outcome is marked: passed, not run, or a problem.
export function stageMark(outcome: string): 'passed' | 'skipped' | 'problem' {
  if (goodOutcomes.has(outcome)) return 'passed';
  if (idleOutcomes.has(outcome)) return 'skipped';
  return 'problem';
}

export function CheckStages({ check }: { check: ConnectionCheckView }) {
  return (
    <div class="check-result">
      <ol class="check-stages">
        {checkStages.map(({ stage, label }) => (
          <li key={stage} data-stage={stage} data-mark={stageMark(check[stage])}>
            <span>{t(label)}</span> <strong><ValueText prefix="models_stage" value={check[stage]} /></strong>
          </li>
        ))}
      </ol>
      {check.checked_model_count !== undefined ? (
        <p>
          {t('models_check_counts', {
            checked: String(check.checked_model_count),
            invalid: String(check.invalid_model_count ?? 0),
          })}
        </p>
      ) : null}
      {(check.issues ?? []).length > 0 ? (
        <ul class="check-issues">
          {(check.issues ?? []).map((issue) => (
            <li key={issue.code} data-issue={issue.code}>
              <CodeText code={issue.code} unknown={t('codes_issue_unknown')} />
            </li>
          ))}
        </ul>
      ) : null}
    </div>
  );
}

// Where a request over the network failed: the phase in words, the daemon's code once, small, and whether
// trying again may help.
function NetworkFailure({ failure }: { failure: Json }) {
  const report = typeof failure === 'object' && failure !== null && !Array.isArray(failure) ? (failure as Record<string, Json>) : {};
  const phase = typeof report['phase'] === 'string' ? report['phase'] : '';
  const code = typeof report['code'] === 'string' ? report['code'] : typeof failure === 'string' ? failure : '';
  return (
    <span class="network-failure" data-phase={phase}>
      <ReasonText reason={`network_${phase}`} />
      {report['retryable'] === true ? ` ${t('codes_network_retryable')}` : ''}
      {code ? <CodeFold code={code} /> : null}
    </span>
  );
}

// The reasons that only say the route again ("Direct · the source connects directly", "Through the proxy ·
// the chosen proxy") are left out.
const restatingReasons = new Set(['policy_direct', 'selected_proxy']);

// The setting a route follows without saying more than the route does.
const settingOfRoute: Record<string, string> = { direct: 'direct', proxy: 'manual' };

export function RouteView({ route }: { route: NetworkRouteView }) {
  return (
    <p class="route-view" data-route={route.route} data-reason={route.reason ?? undefined}>
      <ValueText prefix="models_route" value={route.route} />
      {route.reason && !restatingReasons.has(route.reason) ? (
        <>
          {' · '}
          <ValueText prefix="models_route_reason" value={route.reason} />
        </>
      ) : null}
      {' · '}
      <span data-supplied>{route.destination}</span>
      {route.failure !== null && route.failure !== undefined ? (
        <>
          {' · '}
          <NetworkFailure failure={route.failure} />
        </>
      ) : null}
    </p>
  );
}

export function NetworkEvidence({ network }: { network: NetworkCheckEvidence }) {
  return (
    <div class="network-evidence">
      <h4>{t('models_network_evidence')}</h4>
      {/* The setting is said only where the route does not say it already (a direct setting, a direct route). */}
      {settingOfRoute[network.route.route] === network.policy.mode ? null : (
        <p class="network-setting">
          {t('models_network_mode_label')}
          {t('models_label_separator')}
          <ValueText prefix="models_network_mode" value={network.policy.mode} />
        </p>
      )}
      <RouteView route={network.route} />
    </div>
  );
}
