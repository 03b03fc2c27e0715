// Says across every area when the local service cannot take the page's commands: a service that stopped
// or a link to it that cannot be mended (Restart Norvane, or Quit), one that can be recovered (Recover), a
// service that does not answer for now, or one that is not running. The cards under it wait quietly.
import { useLayoutEffect, useRef, useState } from 'preact/hooks';

import type { SnapshotState } from '../areas/service';
import { call } from '../client/call';
import { serviceOutage } from '../client/service-health';
import { forgetPathForRestart, keepPathForRestart } from '../restart-return';
import { type TextKey, t } from '../texts';
import { FailureView } from './common';
import { useServiceSlow } from './use-service-outage';

export interface BannerState {
  text: TextKey;
  recover: boolean;
  restart: boolean;
}

const connectionTexts: Record<string, BannerState> = {
  recovery_required: { text: 'banner_recovery_required', recover: true, restart: false },
  restart_required: { text: 'banner_restart_required', recover: false, restart: true },
  not_owned: { text: 'banner_not_owned', recover: false, restart: false },
};

const outageTexts: Record<NonNullable<ReturnType<typeof serviceOutage>>, BannerState> = {
  stopped: { text: 'banner_service_stopped', recover: false, restart: true },
  not_answering: { text: 'banner_service_not_answering', recover: false, restart: false },
  unavailable: { text: 'failure_service_unavailable', recover: false, restart: false },
};

// A read of the service that waits long, before it fails or answers.
const slowState: BannerState = { text: 'banner_service_slow', recover: false, restart: false };

// What the banner says for a snapshot, or null when the service is usable.
export function bannerState(snapshot: SnapshotState['view']): BannerState | null {
  if (snapshot.status === 'failed') {
    const outage = serviceOutage(snapshot.failure);
    return outage === null ? null : outageTexts[outage];
  }
  if (snapshot.status !== 'ready') return null;
  const connection = snapshot.value.native_connection;
  if (typeof connection !== 'string' || connection === 'ready') return null;
  return connectionTexts[connection] ?? null;
}

// The banner's height as `--banner-room` on the document while it is shown, so that what else floats at the
// window's foot (the change tracker) stands above it rather than over its buttons.
function useBannerRoom(banner: { current: HTMLElement | null }, shown: boolean) {
  useLayoutEffect(() => {
    const element = banner.current;
    const root = document.documentElement;
    if (!shown || element === null) return undefined;
    const measure = () => root.style.setProperty('--banner-room', `${Math.ceil(element.getBoundingClientRect().height)}px`);
    measure();
    const observer = typeof ResizeObserver === 'function' ? new ResizeObserver(measure) : null;
    observer?.observe(element);
    return () => {
      observer?.disconnect();
      root.style.removeProperty('--banner-room');
    };
  }, [shown]);
}

export function ServiceBanner({ snapshot }: { snapshot: SnapshotState }) {
  const [busy, setBusy] = useState(false);
  const [restarting, setRestarting] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const slow = useServiceSlow();
  const state = bannerState(snapshot.view) ?? (slow ? slowState : null);
  const banner = useRef<HTMLDivElement>(null);
  useBannerRoom(banner, state !== null);
  if (state === null) return null;

  const recover = async () => {
    setBusy(true);
    const answer = await call('recover_native_connection');
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    snapshot.reload();
  };

  // A working restart ends this page before it answers; an answer that comes is a refusal.
  const restart = async () => {
    setRestarting(true);
    setFailure(null);
    keepPathForRestart();
    const answer = await call('restart_desktop');
    forgetPathForRestart();
    setRestarting(false);
    if (!answer.ok) setFailure(answer.failure);
  };

  const quit = async () => {
    const answer = await call('quit_desktop');
    if (!answer.ok) setFailure(answer.failure);
  };

  return (
    <div id="service-banner" ref={banner} class="banner" role="status" data-reason={state.text}>
      <p>{t(state.text)}</p>
      {state.recover ? (
        <button id="recover-connection" type="button" disabled={busy} onClick={() => void recover()}>
          {t('recover')}
        </button>
      ) : null}
      {state.restart ? (
        <>
          {restarting ? <p id="banner-restarting">{t('banner_restarting')}</p> : null}
          <button id="restart-desktop" type="button" disabled={restarting} onClick={() => void restart()}>
            {t('banner_restart')}
          </button>{' '}
          <button id="banner-quit" type="button" disabled={restarting} onClick={() => void quit()}>
            {t('quit')}
          </button>
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </div>
  );
}
