// Worker concurrency: how many delegated tasks may run at once, changed only after the page's confirm step.
import { useState } from 'preact/hooks';

import { workerSettingsGet, workerSettingsSchema, workerSettingsSet } from '../../client/settings';
import { CardHeading, FailureView } from '../../components/common';
import { PageConfirm } from '../../components/page-confirm';
import { useCommandView } from '../../components/use-command';
import { t } from '../../texts';
import { useUnsavedClaim } from '../../unsaved-work';
import { workerLimit } from './rules';

export function WorkerSection() {
  const { view, setView } = useCommandView(workerSettingsGet);
  const [typed, setTyped] = useState<string | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState(false);

  const current = view.status === 'ready' ? view.value : null;
  const text = typed ?? (current ? String(current.max_concurrent) : '');
  const limit = workerLimit(text);
  useUnsavedClaim(current !== null && typed !== null && limit !== current.max_concurrent, '', { text: 'settings_worker_limit' });

  const save = async () => {
    if (limit === null) return;
    setFailure(null);
    const answer = await workerSettingsSet({ schema: current?.schema ?? workerSettingsSchema, max_concurrent: limit });
    if (answer.ok) {
      setView({ status: 'ready', value: answer.value });
      setTyped(null);
      setSaved(true);
    } else setFailure(answer.failure);
  };

  return (
    <section id="worker-settings" class="card" data-status={view.status}>
      <CardHeading text={t('settings_worker_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {current !== null ? (
        <>
          <label>
            {t('settings_worker_limit')}{' '}
            <input
              id="worker-limit"
              inputMode="numeric"
              value={text}
              onInput={(event) => {
                setTyped((event.currentTarget as HTMLInputElement).value);
                setSaved(false);
              }}
            />
          </label>
          {limit === null ? <p class="failure">{t('settings_worker_invalid')}</p> : null}
          <div class="actions">
            <PageConfirm
              id="worker-save"
              defaultAction
              label={t('save')}
              question={t('settings_worker_confirm', { limit: limit ?? '' })}
              confirmLabel={t('settings_worker_confirm_button', { limit: limit ?? '' })}
              disabled={limit === null || limit === current.max_concurrent}
              confirm={() => void save()}
            />
          </div>
          {saved ? <p id="worker-saved">{t('settings_saved')}</p> : null}
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}
