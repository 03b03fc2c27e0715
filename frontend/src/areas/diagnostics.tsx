// The diagnostic log's settings: its level, changed against the revision read, and its folder.
import { useEffect, useState } from 'preact/hooks';

import { call } from '../client/call';
import { type Json, numberText } from '../client/json';
import { CardHeading, CodeText, Fact, FailureView } from '../components/common';
import { setLogFolder } from '../log-folder';
import { t, tValue } from '../texts';

const levels = ['error', 'warn', 'info', 'debug'] as const;

// The log's problems that mean it writes no files: there is then no folder to open.
const logFolderMissing = new Set(['diagnostics_unavailable', 'path_unsafe', 'unsupported_platform']);

export interface DiagnosticStatus {
  settings?: { level?: string; revision?: Json; error?: string | null };
  logs_directory_available?: boolean;
  // The log folder as the user knows it ("~" for the home folder); absent when there is none.
  logs_directory?: string;
}

type View =
  | { status: 'loading' }
  | { status: 'ready'; value: DiagnosticStatus }
  | { status: 'failed'; failure: unknown };

export function DiagnosticsSection() {
  const [view, setView] = useState<View>({ status: 'loading' });
  const [busy, setBusy] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);

  // The failure texts about the log folder name the folder the desktop reports.
  const show = (value: DiagnosticStatus) => {
    setLogFolder(value.logs_directory);
    setView({ status: 'ready', value });
  };

  const load = async () => {
    const answer = await call<DiagnosticStatus>('diagnostic_status');
    if (answer.ok) {
      show(answer.value ?? {});
      return;
    }
    setView({ status: 'failed', failure: answer.failure });
  };

  useEffect(() => {
    void load();
  }, []);

  const setLevel = async (level: string) => {
    const current = view.status === 'ready' ? view.value.settings : undefined;
    if (!current || current.level === level) return;
    setBusy(true);
    const answer = await call<DiagnosticStatus>('set_diagnostic_level', {
      input: { expected_revision: current.revision, level },
    });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    if (answer.ok) {
      show(answer.value ?? {});
      return;
    }
    // A refused change leaves the settings as they were; show what holds now.
    await load();
  };

  const openLogFolder = async () => {
    const answer = await call('open_diagnostic_directory');
    setFailure(answer.ok ? null : answer.failure);
  };

  const status = view.status === 'ready' ? view.value : null;
  const settings = status?.settings ?? {};
  return (
    <section id="diagnostics" class="card" data-status={view.status} data-revision={status ? numberText(settings.revision ?? 0) : undefined}>
      <CardHeading text={t('diagnostics_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {status ? (
        <>
          <dl>
            <Fact term={t('diagnostic_level')} name="level">
              <select
                id="diagnostic-level"
                disabled={busy}
                value={settings.level ?? ''}
                onChange={(event) => void setLevel((event.currentTarget as HTMLSelectElement).value)}
              >
                {levels.map((level) => (
                  <option key={level} value={level}>
                    {tValue('level', level)}
                  </option>
                ))}
              </select>
            </Fact>
            {settings.error ? (
              <Fact term={t('diagnostic_problem')} name="problem">
                <CodeText code={String(settings.error)} />
              </Fact>
            ) : null}
          </dl>
          <div class="actions">
            <button
              id="open-log-folder"
              type="button"
              disabled={status.logs_directory_available !== true || logFolderMissing.has(settings.error ?? '')}
              onClick={() => void openLogFolder()}
            >
              {t('open_log_folder')}
            </button>
          </div>
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} /> : null}
    </section>
  );
}
