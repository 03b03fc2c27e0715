// Updates: the running version, the phase, the release found with its notes, the download's progress and
// the four actions the phase allows. While the phase is busy the view is read again every 500 ms.
import { useEffect, useRef, useState } from 'preact/hooks';

import type { Result } from '../../client/failure';
import { numberText } from '../../client/json';
import {
  type UpdateView,
  updateCancel,
  updateCheck,
  updateDownload,
  updateInstall,
  updateStatus,
} from '../../client/settings';
import { CardHeading, Fact, FailureView } from '../../components/common';
import { currentLanguage, t, tValue } from '../../texts';
import { type UpdateStep, busyPhases, downloadShare, updatePhaseText, updatePollInterval, updateButtons } from './rules';

export function UpdatesSection() {
  const [view, setView] = useState<UpdateView | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [acting, setActing] = useState(false);
  // The update step this page started last, so that a failure names it.
  const [started, setStarted] = useState<UpdateStep | null>(null);
  const timer = useRef<number | undefined>(undefined);
  const alive = useRef(true);
  const polling = useRef(false);

  // One look at a time: the next is planned once the last answered, and only while something is busy.
  const poll = async () => {
    if (polling.current) return;
    polling.current = true;
    const answer = await updateStatus();
    polling.current = false;
    if (!alive.current) return;
    if (answer.ok) setView(answer.value);
    else setFailure(answer.failure);
  };

  useEffect(() => {
    alive.current = true;
    void poll();
    return () => {
      alive.current = false;
      window.clearTimeout(timer.current);
    };
  }, []);

  const busy = acting || (view !== null && busyPhases.includes(view.phase));
  useEffect(() => {
    window.clearTimeout(timer.current);
    if (!busy) return;
    const next = () => {
      timer.current = window.setTimeout(async () => {
        await poll();
        if (alive.current) next();
      }, updatePollInterval);
    };
    next();
    return () => window.clearTimeout(timer.current);
  }, [busy]);

  const act = async (action: () => Promise<Result<UpdateView>>, step: UpdateStep | null = null) => {
    setActing(true);
    if (step !== null) setStarted(step);
    setFailure(null);
    const answer = await action();
    if (!alive.current) return;
    setActing(false);
    if (answer.ok) setView(answer.value);
    else setFailure(answer.failure);
  };

  const buttons = view ? updateButtons(view) : null;
  const share = view ? downloadShare(view) : null;
  const release = view?.available ?? null;
  return (
    <section id="updates" class="card" data-phase={view?.phase ?? 'loading'}>
      <CardHeading text={t('settings_updates_heading')} />
      {view === null && failure === null ? <p>{t('loading')}</p> : null}
      {view !== null ? (
        <>
          <dl>
            <Fact term={t('settings_update_version')} name="current-version" supplied>{view.current_version}</Fact>
            <Fact term={t('settings_update_phase')} name="update-phase">{t(updatePhaseText(view, started))}</Fact>
            {release !== null ? (
              <Fact term={t('settings_update_available')} name="available-version" supplied>{release.version}</Fact>
            ) : null}
            {view.phase === 'waiting' ? (
              <Fact term={t('settings_update_waiting_for')} name="waiting-counts">
                {t('settings_update_waiting_counts', {
                  calls: numberText(view.active_calls),
                  tasks: numberText(view.active_tasks),
                })}
              </Fact>
            ) : null}
          </dl>
          {release !== null ? (
            <pre id="release-notes" class="release-notes" data-supplied>
              {currentLanguage() === 'zh' ? release.notes.zh : release.notes.en}
            </pre>
          ) : null}
          {(view.phase === 'downloading' || view.phase === 'verifying') && share !== null ? (
            <progress id="update-progress" max={1} value={share} />
          ) : null}
          {view.error ? <FailureView failure={view.error} /> : null}
          {view.recovery ? <p id="update-recovery" class="failure">{tValue('settings_update_recovery', view.recovery)}</p> : null}
          <div class="actions">
            {buttons?.check ? (
              <button id="update-check" type="button" disabled={acting} onClick={() => void act(updateCheck, 'check')}>
                {t('settings_update_check')}
              </button>
            ) : null}
            {buttons?.download ? (
              <button id="update-download" type="button" disabled={acting} onClick={() => void act(updateDownload, 'download')}>
                {t('settings_update_download')}
              </button>
            ) : null}
            {buttons?.cancel ? (
              <button id="update-cancel" type="button" onClick={() => void act(updateCancel)}>
                {t('cancel')}
              </button>
            ) : null}
            {buttons?.install ? (
              <button
                id="update-install"
                class="primary"
                type="button"
                disabled={acting || buttons.installBlocked}
                onClick={() => void act(updateInstall, 'install')}
              >
                {t('settings_update_install')}
              </button>
            ) : null}
          </div>
          {buttons?.installBlocked ? <p class="muted">{t('settings_update_install_blocked')}</p> : null}
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}
