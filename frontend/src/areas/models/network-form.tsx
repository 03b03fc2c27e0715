// The network form of a connection or a saved source: direct, the service's environment, or a proxy the
// user names with the destinations that bypass it; with a preview of the route a request would take.
import { useState } from 'preact/hooks';

import type { CommandFailure } from '../../client/failure';
import { type NetworkRouteView, previewNativeNetworkRoute } from '../../client/models';
import { FailureView } from '../../components/common';
import { t } from '../../texts';
import { RouteView } from './check-view';
import { type NetworkForm, networkPolicyOf, noProxyLimit } from './rules';

// A new policy starts direct.
export const freshNetworkForm: NetworkForm = { mode: 'direct', proxyUrl: '', noProxy: '' };

export function NetworkFormView(props: {
  form: NetworkForm;
  onChange: (form: NetworkForm) => void;
  // The target whose route is previewed; none hides the preview.
  routeTarget?: { [key: string]: unknown } | null;
  idPrefix: string;
}) {
  const { form, onChange, routeTarget, idPrefix } = props;
  const [route, setRoute] = useState<NetworkRouteView | null>(null);
  const [failure, setFailure] = useState<CommandFailure | null>(null);
  const checked = networkPolicyOf(form);
  const problem = 'problem' in checked ? checked.problem : null;

  const preview = async () => {
    if (!('policy' in checked) || !routeTarget) return;
    setRoute(null);
    setFailure(null);
    const answer = await previewNativeNetworkRoute({ target: routeTarget, policy: checked.policy });
    if (answer.ok) setRoute(answer.value);
    else setFailure(answer.failure);
  };

  return (
    <fieldset class="network-form">
      <legend>{t('models_network_heading')}</legend>
      <label>
        {t('models_network_mode_label')}
        <select
          id={`${idPrefix}-network-mode`}
          value={form.mode}
          onChange={(event) => onChange({ ...form, mode: (event.currentTarget as HTMLSelectElement).value as NetworkForm['mode'] })}
        >
          <option value="direct">{t('models_network_mode_direct')}</option>
          <option value="inherit">{t('models_network_mode_inherit')}</option>
          <option value="manual">{t('models_network_mode_manual')}</option>
        </select>
      </label>
      {form.mode === 'manual' ? (
        <>
          <label>
            {t('models_network_proxy_url')}
            <input
              id={`${idPrefix}-proxy-url`}
              type="url"
              value={form.proxyUrl}
              aria-invalid={problem === 'proxy_url_invalid'}
              onInput={(event) => onChange({ ...form, proxyUrl: (event.currentTarget as HTMLInputElement).value })}
            />
          </label>
          {problem === 'proxy_url_invalid' && form.proxyUrl !== '' ? (
            <p class="field-problem">{t('models_network_proxy_url_invalid')}</p>
          ) : null}
          <label>
            {t('models_network_no_proxy')}
            <textarea
              id={`${idPrefix}-no-proxy`}
              maxLength={noProxyLimit}
              value={form.noProxy}
              onInput={(event) => onChange({ ...form, noProxy: (event.currentTarget as HTMLTextAreaElement).value })}
            />
          </label>
          <p class="hint">{t('models_network_no_proxy_hint')}</p>
          {problem === 'no_proxy_too_long' ? <p class="field-problem">{t('models_network_no_proxy_too_long')}</p> : null}
        </>
      ) : null}
      {form.mode === 'inherit' ? <p class="hint">{t('models_network_inherit_hint')}</p> : null}
      {routeTarget ? (
        <div class="route-preview">
          <button type="button" data-action="preview-route" disabled={problem !== null} onClick={() => void preview()}>
            {t('models_network_preview_route')}
          </button>
          {route !== null ? <RouteView route={route} /> : null}
          {failure !== null ? <FailureView failure={failure} /> : null}
        </div>
      ) : null}
    </fieldset>
  );
}
