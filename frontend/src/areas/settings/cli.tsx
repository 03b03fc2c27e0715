// The command-line link: its state, where it is, whether PATH finds it, and install or remove.
import { Fragment } from 'preact';
import { useState } from 'preact/hooks';

import { type CliEntryView, cliEntryInstall, cliEntryRemove, cliEntryStatus } from '../../client/settings';
import type { Result } from '../../client/failure';
import { CardHeading, Fact, FailureView, yesNo } from '../../components/common';
import { useCommandView } from '../../components/use-command';
import { t, tValue } from '../../texts';
import { cliAdvice, cliButtons } from './rules';

// A path that wraps only after its slashes, never inside a folder's name.
function PathText({ path }: { path: string }) {
  const parts = path.split(/(?<=\/)/);
  return (
    <>
      {parts.map((part, index) => (
        <Fragment key={index}>
          {index > 0 ? <wbr /> : null}
          <span class="path-part" data-supplied>
            {part}
          </span>
        </Fragment>
      ))}
    </>
  );
}

export function CliSection() {
  const { view, setView } = useCommandView(cliEntryStatus, [], true);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);

  const act = async (action: () => Promise<Result<CliEntryView>>) => {
    setBusy(true);
    setFailure(null);
    const answer = await action();
    setBusy(false);
    if (answer.ok) setView({ status: 'ready', value: answer.value });
    else setFailure(answer.failure);
  };

  const entry = view.status === 'ready' ? view.value : null;
  const buttons = entry ? cliButtons(entry) : null;
  return (
    <section id="cli-entry" class="card" data-state={entry?.state ?? view.status}>
      <CardHeading text={t('settings_cli_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {entry !== null ? (
        <>
          <p id="cli-state">{tValue('settings_cli_state', entry.state)}</p>
          <dl>
            <Fact term={t('settings_cli_link')} name="cli-link" supplied>
              <PathText path={entry.entry_path} />
            </Fact>
            <Fact term={t('settings_cli_path_holds')} name="cli-path-holds">{yesNo(entry.path_contains_entry_directory)}</Fact>
            {entry.resolved_command ? (
              <Fact term={t('settings_cli_resolved')} name="cli-resolved" supplied>
                <PathText path={entry.resolved_command} />
              </Fact>
            ) : null}
          </dl>
          <ul class="advice">
            {cliAdvice(entry).map((advice) => (
              <li key={advice} data-advice={advice}>
                {tValue('settings_cli_advice', advice)}
              </li>
            ))}
          </ul>
          <div class="actions">
            {buttons?.install ? (
              <button id="cli-install" type="button" disabled={busy} onClick={() => void act(cliEntryInstall)}>
                {t('settings_cli_install')}
              </button>
            ) : null}
            {buttons?.remove ? (
              <button id="cli-remove" type="button" disabled={busy} onClick={() => void act(cliEntryRemove)}>
                {t('settings_cli_remove')}
              </button>
            ) : null}
          </div>
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} /> : null}
    </section>
  );
}
