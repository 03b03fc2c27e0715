// Says across every area when the local service cannot take the page's commands: a native connection other
// than "ready" (one that can be recovered offers Recover), or a service that is not running.
import { useState } from 'preact/hooks';

import type { SnapshotState } from '../areas/service';
import { call } from '../client/call';
import { failureMessage } from '../failure-messages';
import { type TextKey, t } from '../texts';
import { FailureView } from './common';

const connectionTexts: Record<string, TextKey> = {
  recovery_required: 'banner_recovery_required',
  restart_required: 'banner_restart_required',
  not_owned: 'banner_not_owned',
};

// What the banner says for a snapshot, or null when the service is usable.
export function bannerState(snapshot: SnapshotState['view']): { text: TextKey | 'service_unavailable'; recover: boolean } | null {
  if (snapshot.status === 'failed') {
    return failureMessage(snapshot.failure).kind === 'service_unavailable'
      ? { text: 'service_unavailable', recover: false }
      : null;
  }
  if (snapshot.status !== 'ready') return null;
  const connection = snapshot.value.native_connection;
  if (typeof connection !== 'string' || connection === 'ready') return null;
  const text = connectionTexts[connection];
  return text === undefined ? null : { text, recover: connection === 'recovery_required' };
}

export function ServiceBanner({ snapshot }: { snapshot: SnapshotState }) {
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const state = bannerState(snapshot.view);
  if (state === null) return null;

  const recover = async () => {
    setBusy(true);
    const answer = await call('recover_native_connection');
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    snapshot.reload();
  };

  return (
    <div id="service-banner" class="banner" role="status" data-reason={state.text}>
      <p>{state.text === 'service_unavailable' ? t('failure_service_unavailable') : t(state.text)}</p>
      {state.recover ? (
        <button id="recover-connection" type="button" disabled={busy} onClick={() => void recover()}>
          {t('recover')}
        </button>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </div>
  );
}
