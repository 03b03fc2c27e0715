// The window's own title bar: pressing on its free area moves the window, a double press does what the
// user's system does for a title bar.
import { useState } from 'preact/hooks';

import { plugins } from '../bridge';
import { call } from '../client/call';
import type { SnapshotView } from '../areas/service';
import { type ServiceOutage, serviceOutage } from '../client/service-health';
import { useCodeWords } from '../code-words';
import { type FailureKind, failureMessage } from '../failure-messages';
import { type TextKey, t, tValue } from '../texts';
import { leaveThen } from '../unsaved-work';
import { FailureView } from './common';
import { useServiceSlow } from './use-service-outage';

// The chip's words for a snapshot that could not be read: what it says of the service, else the kind of
// failure. The code stays in the tooltip, for support.
const outageChips: Record<ServiceOutage, TextKey> = {
  stopped: 'codes_chip_stopped',
  not_answering: 'codes_chip_not_answering',
  unavailable: 'codes_chip_not_running',
};
const chipStates: Partial<Record<FailureKind, TextKey>> = {
  service_unavailable: 'codes_chip_not_running',
  transport: 'codes_chip_not_connected',
};

export function chipText(failure: unknown): TextKey {
  const outage = serviceOutage(failure);
  if (outage !== null) return outageChips[outage];
  return chipStates[failureMessage(failure).kind] ?? 'codes_chip_unavailable';
}

// The service state chip: the state of the service's gateway in words, or why the snapshot could not be
// read. The role the daemon reports for itself is its own word; the Service card keeps it under Details.
function ServiceChip({ snapshot }: { snapshot: SnapshotView }) {
  const slow = useServiceSlow();
  const wordsCame = useCodeWords(snapshot.status === 'failed');
  if (slow && snapshot.status !== 'failed') {
    return (
      <span id="service-chip" class="chip failed" data-state="slow">
        {t('codes_chip_slow')}
      </span>
    );
  }
  if (snapshot.status === 'loading') {
    return (
      <span id="service-chip" class="chip" data-state="loading">
        {t('service_connecting')}
      </span>
    );
  }
  if (snapshot.status === 'failed') {
    // Told in the codes' words, once they came.
    if (!wordsCame) return null;
    const message = failureMessage(snapshot.failure);
    const tooltip = message.code === null ? message.text : `${message.text} (${message.code})`;
    return (
      <span id="service-chip" class="chip failed" data-state="failed" data-code={message.code ?? ''} title={tooltip}>
        {t(chipText(snapshot.failure))}
      </span>
    );
  }
  const service = snapshot.value.service ?? {};
  return (
    <span id="service-chip" class="chip" data-state="ready">
      {tValue('gateway', service.gateway)}
    </span>
  );
}

const controls = 'button, select, input, a, [data-no-drag]';

export function TitleBar({ snapshot }: { snapshot: SnapshotView }) {
  const [failure, setFailure] = useState<unknown>(null);

  const press = (event: MouseEvent) => {
    const target = event.target as Element | null;
    if (event.button !== 0 || target?.closest(controls)) return;
    if (event.detail === 2) {
      void call('perform_titlebar_double_click').then((answer) => {
        if (!answer.ok) setFailure(answer.failure);
      });
      return;
    }
    if (event.detail === 1) {
      // The shell moves the window from the press it has just seen; a refusal leaves the window where it is.
      plugins()
        ?.startDragging()
        .catch(() => {});
    }
  };

  // Quitting stops the local service first, which can take a moment: the button says so until the end.
  const [quitting, setQuitting] = useState(false);
  const quit = async () => {
    setQuitting(true);
    const answer = await call('quit_desktop');
    // A quit under way ends the page; an answer that refused leaves it as it was.
    setQuitting(answer.ok);
    setFailure(answer.ok ? null : answer.failure);
  };

  return (
    <header id="title-bar" onMouseDown={press}>
      <span class="app-name">{t('app_name')}</span>
      <ServiceChip snapshot={snapshot} />
      {failure !== null ? <FailureView failure={failure} /> : null}
      <button id="quit" type="button" disabled={quitting} onClick={() => leaveThen('quit', () => void quit())}>
        {t(quitting ? 'quitting' : 'quit')}
      </button>
    </header>
  );
}
