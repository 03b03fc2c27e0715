// The gateway listener: where agents reach the local gateway, and the choice between this computer only
// and every network interface. A change restarts Norvane, so no answer comes back for a working one.
import { useState } from 'preact/hooks';

import { numberText } from '../../client/json';
import {
  type GatewayListenerScope,
  gatewayListenerApply,
  gatewayListenerRecover,
  gatewayListenerStatus,
} from '../../client/settings';
import { plugins } from '../../bridge';
import { CardHeading, Fact, FailureView, yesNo } from '../../components/common';
import { PageConfirm } from '../../components/page-confirm';
import { useCommandView } from '../../components/use-command';
import { useServiceOutage } from '../../components/use-service-outage';
import { ChangeText } from '../../components/operation-tracker';
import { forgetPathForRestart, keepPathForRestart, takeRestartNote } from '../../restart-return';
import { type TextKey, t } from '../../texts';

// The scope a stored address stands for: anything but a loopback address listens beyond this computer.
export function listenerScope(address: string | undefined): GatewayListenerScope {
  return address === undefined || address === '127.0.0.1' || address === '::1' || address === 'localhost'
    ? 'local'
    : 'external';
}

// What the restart that loaded the page applied, in the page's words; null for a note of anything else.
export function restartDoneText(note: string | null): TextKey | null {
  if (note === 'listener:local') return 'settings_listener_done_local';
  if (note === 'listener:external') return 'settings_listener_done_external';
  if (note === 'listener:reset') return 'settings_listener_done_reset';
  return null;
}

export function ListenerSection() {
  const { view, reload } = useCommandView(gatewayListenerStatus, [], true);
  const outage = useServiceOutage();
  const [scope, setScope] = useState<GatewayListenerScope | null>(null);
  const [consent, setConsent] = useState(false);
  const [restarting, setRestarting] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  // Said once, after the restart this section asked for loaded the page again.
  const [done] = useState(() => restartDoneText(takeRestartNote()));

  const status = view.status === 'ready' ? view.value : null;
  const current = listenerScope(status?.config?.desired?.address);
  const chosen = scope ?? current;

  const restart = async (send: () => ReturnType<typeof gatewayListenerRecover>, note: string) => {
    setRestarting(true);
    setFailure(null);
    keepPathForRestart(note);
    const answer = await send();
    forgetPathForRestart();
    // A working change restarts the application before it answers; any answer that comes is a refusal.
    setRestarting(false);
    if (!answer.ok) setFailure(answer.failure);
    else void reload();
  };

  const copy = (text: string) => void plugins()?.writeText(text);
  return (
    <section id="gateway-listener" class="card" data-status={view.status}>
      <CardHeading text={t('settings_listener_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {status !== null ? (
        <dl>
          <Fact term={t('settings_listener_address')} name="connect-address" supplied>
            {status.connect_address ?? t('none')}
          </Fact>
          <Fact term={t('settings_listener_base_url')} name="base-url">
            {status.suggested_agent_base_url !== null ? (
              <>
                <code data-supplied>{status.suggested_agent_base_url}</code>{' '}
                <button id="copy-base-url" type="button" onClick={() => copy(status.suggested_agent_base_url ?? '')}>
                  {t('copy')}
                </button>
              </>
            ) : (
              t('none')
            )}
          </Fact>
          <Fact term={t('settings_listener_agents')} name="agent-count">
            {status.existing_agent_count === null ? t('unavailable') : numberText(status.existing_agent_count)}
          </Fact>
          <Fact term={t('settings_listener_ready')} name="listener-ready">{yesNo(status.ready === true && outage === null)}</Fact>
        </dl>
      ) : null}
      {done !== null && status !== null && !restarting ? (
        <p id="listener-done" class="muted" role="status">
          <ChangeText change={{ text: done, name: status.connect_address ?? '' }} />
        </p>
      ) : null}
      {restarting ? (
        <p id="listener-restarting">{t('settings_restarting')}</p>
      ) : (
        <>
          <fieldset>
            <legend>{t('settings_listener_scope')}</legend>
            {(['local', 'external'] as const).map((each) => (
              <label key={each}>
                <input
                  type="radio"
                  name="listener-scope"
                  id={`listener-${each}`}
                  checked={chosen === each}
                  onChange={() => {
                    setScope(each);
                    setConsent(false);
                    // A refusal was about the choice that was applied; a new choice starts clean.
                    setFailure(null);
                  }}
                />{' '}
                {t(each === 'local' ? 'settings_listener_local' : 'settings_listener_external')}
              </label>
            ))}
            {chosen === 'external' && current === 'external' ? (
              <p class="muted" id="listener-external-on">{t('settings_listener_external_on')}</p>
            ) : (
              // The consent keeps its room while the local choice is made, so that choosing "Other computers"
              // never moves the buttons below.
              <label class={chosen === 'external' ? 'consent' : 'consent room-kept'} aria-hidden={chosen === 'external' ? undefined : 'true'}>
                <input
                  id="listener-consent"
                  type="checkbox"
                  disabled={chosen !== 'external'}
                  checked={consent}
                  onChange={(event) => {
                    setConsent((event.currentTarget as HTMLInputElement).checked);
                    setFailure(null);
                  }}
                />{' '}
                {t('settings_listener_consent')}
              </label>
            )}
          </fieldset>
          <div class="actions">
            <button
              id="listener-apply"
              class="primary"
              type="button"
              disabled={chosen === current || (chosen === 'external' && !consent)}
              onClick={() =>
                void restart(() => gatewayListenerApply({ scope: chosen, accept_remote_risk: chosen === 'external' && consent }), `listener:${chosen}`)
              }
            >
              {t('settings_listener_apply')}
            </button>
            <PageConfirm
              id="listener-recover"
              label={t('settings_listener_recover')}
              question={t('settings_listener_recover_question')}
              confirmLabel={t('settings_listener_recover_confirm')}
              // The listener's own settings are reset, not only the service restarted.
              destructive
              confirm={() => restart(gatewayListenerRecover, 'listener:reset')}
            />
          </div>
        </>
      )}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}
