// Whether the local service started: polled every second while it starts, with the recovery advice and
// the recovery folder after a failed start, what to do first when the disk that holds the data is full, and a
// restart to try again once the cause is mended.
import { useEffect, useState } from 'preact/hooks';

import { call } from '../client/call';
import type { Result } from '../client/failure';
import type { Json } from '../client/json';
import { CardHeading, CodeFold, CodeText, Fact, FailureView } from '../components/common';
import { formatBytes } from '../format';
import { forgetPathForRestart, keepPathForRestart } from '../restart-return';
import { startupSettledEvent, startupSettledHeard } from '../startup-settled';
import { t, tValue } from '../texts';

export const startupPollInterval = 1000;

export interface StorageRecovery {
  cause?: string | null;
  action?: string | null;
  storage_space?: { required_bytes: Json; available_bytes: Json } | null;
}

export interface StartupReport {
  state?: 'starting' | 'ready' | 'failed' | string;
  code?: string | null;
  cause?: string | null;
  advice?: string | null;
  upgrade_phase?: string | null;
  backup_directory?: string | null;
  storage_recovery?: StorageRecovery | null;
  recovery_available?: boolean;
  refused_folder?: string | null;
}

export type StartupView =
  | { status: 'loading' }
  | { status: 'ready'; value: StartupReport }
  | { status: 'failed'; failure: unknown };

// Whether the areas can be shown: the service no longer starts and did not fail to start. A start-up state
// that cannot be read leaves the areas to tell what fails.
export function startupSettled(view: StartupView): boolean {
  if (view.status === 'failed') return true;
  return view.status === 'ready' && view.value.state !== 'starting';
}

export function startupFailed(view: StartupView): boolean {
  return view.status === 'ready' && view.value.state === 'failed';
}

// One read of the start-up state; `sent` is its answer when the read went out already.
export async function readStartup(
  sent: Promise<Result<StartupReport>> = call<StartupReport>('startup_status'),
): Promise<StartupView> {
  const answer = await sent;
  return answer.ok ? { status: 'ready', value: answer.value ?? {} } : { status: 'failed', failure: answer.failure };
}

const stillStarting = (view: StartupView) => view.status === 'ready' && view.value.state === 'starting';

// The start-up state, read again every second while the service starts (the screen shows how far it got),
// and at once when the desktop says that the start has ended. `first` is a read the page made before it drew
// anything: while the service still starts the next read follows it a second later, or at once when the
// desktop's word came meanwhile; none follows once it settled.
export function useStartup(first?: StartupView): StartupView {
  const [view, setView] = useState<StartupView>(first ?? { status: 'loading' });
  useEffect(() => {
    let timer: number | undefined;
    let stopped = false;
    let settled = first !== undefined && !stillStarting(first);
    const load = async () => {
      window.clearTimeout(timer);
      const next = await readStartup();
      if (stopped || settled) return;
      setView(next);
      settled = !stillStarting(next);
      window.clearTimeout(timer);
      if (!settled) timer = window.setTimeout(() => void load(), startupPollInterval);
    };
    const heard = () => {
      if (!settled) void load();
    };
    window.addEventListener(startupSettledEvent, heard);
    if (first === undefined || (!settled && startupSettledHeard(window))) void load();
    else if (!settled) timer = window.setTimeout(() => void load(), startupPollInterval);
    return () => {
      stopped = true;
      window.clearTimeout(timer);
      window.removeEventListener(startupSettledEvent, heard);
    };
  }, []);
  return view;
}

function RecoveryAdvice({ recovery }: { recovery: StorageRecovery | null | undefined }) {
  if (!recovery || typeof recovery !== 'object') return null;
  const space = recovery.storage_space;
  return (
    <div class="advice">
      <h3>{t('recovery_heading')}</h3>
      {recovery.cause ? <p data-fact="cause">{tValue('cause', recovery.cause)}</p> : null}
      {recovery.action ? <p data-fact="action">{tValue('action', recovery.action)}</p> : null}
      {space && typeof space === 'object' ? (
        <p>
          {t('storage_space', {
            required: formatBytes(space.required_bytes),
            available: formatBytes(space.available_bytes),
          })}
        </p>
      ) : null}
    </div>
  );
}

// The start-up screen: shown in place of the areas while the service starts or after it failed to start.
export function StartupSection({ view }: { view: StartupView }) {
  const [folderFailure, setFolderFailure] = useState<unknown>(null);

  const openRecoveryFolder = async () => {
    const answer = await call('open_startup_recovery_directory');
    setFolderFailure(answer.ok ? null : answer.failure);
  };

  // A working restart ends this page before it answers; an answer that comes is a refusal.
  const [restarting, setRestarting] = useState(false);
  const [restartFailure, setRestartFailure] = useState<unknown>(null);
  const restart = async () => {
    setRestarting(true);
    setRestartFailure(null);
    keepPathForRestart();
    const answer = await call('restart_desktop');
    forgetPathForRestart();
    setRestarting(false);
    if (!answer.ok) setRestartFailure(answer.failure);
  };

  const report = view.status === 'ready' ? view.value : null;
  const failed = report?.state === 'failed';
  return (
    <section id="startup" class="card" data-status={view.status} data-state={report ? String(report.state ?? '') : undefined}>
      <CardHeading text={t('startup_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {report ? (
        <>
          <p class={`startup-${String(report.state)}`}>{tValue('startup', report.state)}</p>
          <StartupFacts report={report} />
          {failed ? (
            <>
              {report.advice ? (
                <p id="startup-advice" class="advice" data-advice={report.advice}>
                  {tValue('advice', report.advice)}
                </p>
              ) : null}
              <RecoveryAdvice recovery={report.storage_recovery} />
              <div class="actions">
                <button
                  id="open-recovery-folder"
                  type="button"
                  disabled={report.recovery_available !== true}
                  onClick={() => void openRecoveryFolder()}
                >
                  {t('open_recovery_folder')}
                </button>{' '}
                <button id="startup-restart" type="button" disabled={restarting} onClick={() => void restart()}>
                  {t('banner_restart')}
                </button>
              </div>
              {restarting ? <p id="startup-restarting">{t('banner_restarting')}</p> : null}
              {folderFailure !== null ? <FailureView failure={folderFailure} /> : null}
              {restartFailure !== null ? <FailureView failure={restartFailure} /> : null}
            </>
          ) : null}
        </>
      ) : null}
    </section>
  );
}

function StartupFacts({ report }: { report: StartupReport }) {
  const failed = report.state === 'failed';
  const facts = [
    failed && report.code ? (
      <Fact term={t('startup_code')} name="code">
        {report.refused_folder ? (
          <>
            <span data-code-text={String(report.code)} data-refused-folder={String(report.refused_folder)}>
              {t('startup_refused_folder', { folder: String(report.refused_folder) })}
            </span>
            <CodeFold code={String(report.code)} />
          </>
        ) : (
          <CodeText code={String(report.code)} />
        )}
      </Fact>
    ) : null,
    failed && report.cause ? (
      <Fact term={t('startup_cause')} name="failure-cause" supplied>
        {String(report.cause)}
      </Fact>
    ) : null,
    report.upgrade_phase ? <Fact term={t('startup_phase')} name="phase">{tValue('phase', report.upgrade_phase)}</Fact> : null,
    report.backup_directory ? (
      <Fact term={t('backup_directory')} name="backup" supplied>
        {String(report.backup_directory)}
      </Fact>
    ) : null,
  ].filter((fact) => fact !== null);
  return facts.length > 0 ? <dl>{facts}</dl> : null;
}
