// The proxy that agent subscriptions use: the stored policy and whether it is applied, and a new policy
// applied after the page's own confirmation. Applying restarts Norvane, so no answer comes back: the page
// says so and waits to be loaded again.
import { useState } from 'preact/hooks';

import { sendingConfirmed } from '../../client/in-flight';
import type { CommandFailure } from '../../client/failure';
import { type SubscriptionProxyPolicy, subscriptionProxyApply, subscriptionProxyStatus } from '../../client/models';
import { CardHeading, Fact, FailureView, yesNo } from '../../components/common';
import { QuestionStep } from '../../components/page-confirm';
import { t } from '../../texts';
import { useRead } from './read';
import { type NetworkForm, networkPolicyOf } from './rules';
import { ValueText } from './value-text';

export const proxyUrlLimit = 2048;

// The policy the proxy form sends, or null when the address is refused.
export function proxyPolicyOf(form: NetworkForm): SubscriptionProxyPolicy | null {
  const checked = networkPolicyOf(form);
  if (!('policy' in checked)) return null;
  const { policy } = checked;
  if (policy.mode !== 'manual') return { mode: policy.mode };
  if ((policy.proxy_url ?? '').length > proxyUrlLimit) return null;
  return { mode: 'manual', url: policy.proxy_url ?? '', no_proxy: policy.no_proxy ?? '' };
}

function formOf(policy: SubscriptionProxyPolicy | undefined): NetworkForm {
  return { mode: policy?.mode ?? 'inherit', proxyUrl: policy?.url ?? '', noProxy: policy?.no_proxy ?? '' };
}

export function SubscriptionProxySection() {
  const status = useRead(() => subscriptionProxyStatus(), []);
  const [form, setForm] = useState<NetworkForm | null>(null);
  const [confirming, setConfirming] = useState(false);
  const [restarting, setRestarting] = useState(false);
  const [failure, setFailure] = useState<CommandFailure | null>(null);
  const policy = form === null ? null : proxyPolicyOf(form);

  const apply = async () => {
    if (policy === null) return;
    setConfirming(false);
    setRestarting(true);
    const answer = await sendingConfirmed(() => subscriptionProxyApply(policy));
    // An answer comes only when the restart did not begin.
    setRestarting(false);
    if (!answer.ok) setFailure(answer.failure);
  };

  return (
    <section class="card" id="subscription-proxy">
      <CardHeading text={t('models_proxy_heading')} />
      {status.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {status.state.kind === 'failed' ? <FailureView failure={status.state.failure} /> : null}
      {status.state.kind === 'ready' ? (
        <dl>
          <Fact term={t('models_network_mode_label')} name="proxy-mode">
            <ValueText prefix="models_network_mode" value={status.state.value.config.policy.mode} />
          </Fact>
          {status.state.value.config.policy.mode === 'manual' ? (
            <Fact term={t('models_network_proxy_url')} name="proxy-url" supplied>
              {status.state.value.config.policy.url ?? ''}
            </Fact>
          ) : null}
          <Fact term={t('models_proxy_applied')} name="proxy-applied">
            {yesNo(status.state.value.applied)}
          </Fact>
        </dl>
      ) : null}
      {restarting ? <p id="proxy-restarting">{t('models_restarting')}</p> : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
      {form === null && status.state.kind === 'ready' ? (
        <button type="button" data-action="edit-proxy" onClick={() => setForm(formOf(status.state.kind === 'ready' ? status.state.value.config.policy : undefined))}>
          {t('models_proxy_edit')}
        </button>
      ) : null}
      {form !== null && !restarting ? (
        <div class="proxy-form">
          <label>
            {t('models_network_mode_label')}
            <select id="proxy-mode" value={form.mode} onChange={(event) => setForm({ ...form, mode: (event.currentTarget as HTMLSelectElement).value as NetworkForm['mode'] })}>
              <option value="inherit">{t('models_network_mode_inherit')}</option>
              <option value="direct">{t('models_network_mode_direct')}</option>
              <option value="manual">{t('models_network_mode_manual')}</option>
            </select>
          </label>
          {form.mode === 'manual' ? (
            <>
              <label>
                {t('models_network_proxy_url')}
                <input id="proxy-url" type="url" maxLength={proxyUrlLimit} value={form.proxyUrl} onInput={(event) => setForm({ ...form, proxyUrl: (event.currentTarget as HTMLInputElement).value })} />
              </label>
              {policy === null && form.proxyUrl !== '' ? <p class="field-problem">{t('models_network_proxy_url_invalid')}</p> : null}
              <label>
                {t('models_network_no_proxy')}
                <textarea id="proxy-no-proxy" maxLength={4096} value={form.noProxy} onInput={(event) => setForm({ ...form, noProxy: (event.currentTarget as HTMLTextAreaElement).value })} />
              </label>
            </>
          ) : null}
          {confirming ? (
            <QuestionStep decline={() => setConfirming(false)} class="confirm-step" role="alertdialog">
              <p>{t('models_proxy_confirm')}</p>
              <button type="button" class="primary" data-action="confirm-proxy" onClick={() => void apply()}>
                {t('models_proxy_apply')}
              </button>
              <button type="button" onClick={() => setConfirming(false)}>
                {t('cancel')}
              </button>
            </QuestionStep>
          ) : (
            <div class="actions">
              <button type="button" class="primary" data-action="apply-proxy" data-default-action disabled={policy === null} onClick={() => setConfirming(true)}>
                {t('models_proxy_apply')}
              </button>
              <button type="button" onClick={() => setForm(null)}>
                {t('cancel')}
              </button>
            </div>
          )}
        </div>
      ) : null}
    </section>
  );
}
