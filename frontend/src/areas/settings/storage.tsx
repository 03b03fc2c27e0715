// Record storage: how much the store of recorded sessions keeps, in GB of 10^9 bytes, or no limit;
// changed only after the page's confirm step.
import { useState } from 'preact/hooks';

import { observationCapacityGet, observationCapacitySet } from '../../client/settings';
import { CardHeading, Fact, FailureView } from '../../components/common';
import { PageConfirm } from '../../components/page-confirm';
import { useCommandView } from '../../components/use-command';
import { formatBytes } from '../../format';
import { t } from '../../texts';
import { useUnsavedClaim } from '../../unsaved-work';
import { bytesToGigabytes, capacityCondition, gigabytesToBytes } from './rules';

export function StorageSection() {
  const { view, setView } = useCommandView(observationCapacityGet);
  const [typed, setTyped] = useState<string | null>(null);
  const [unlimited, setUnlimited] = useState<boolean | null>(null);
  const [failure, setFailure] = useState<unknown>(null);

  const status = view.status === 'ready' ? view.value : null;
  const noLimit = unlimited ?? (status !== null && status.max_active_bytes === null);
  const text = typed ?? (status?.max_active_bytes != null ? bytesToGigabytes(status.max_active_bytes) : '');
  const bytes = noLimit ? null : gigabytesToBytes(text);
  const valid = noLimit || bytes !== null;
  useUnsavedClaim(status !== null && (typed !== null || unlimited !== null) && (noLimit ? null : text) !== (status.max_active_bytes === null ? null : bytesToGigabytes(status.max_active_bytes)), '', { text: 'settings_storage_heading' });

  const save = async () => {
    if (!valid) return;
    setFailure(null);
    const answer = await observationCapacitySet({ max_active_bytes: bytes });
    if (answer.ok) {
      setView({ status: 'ready', value: answer.value });
      setTyped(null);
      setUnlimited(null);
    } else setFailure(answer.failure);
  };

  return (
    <section id="record-storage" class="card" data-status={view.status}>
      <CardHeading text={t('settings_storage_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {status !== null ? (
        <>
          <p id="storage-condition">{t(`settings_storage_${capacityCondition(status.state)}`)}</p>
          <dl>
            <Fact term={t('settings_storage_used')} name="storage-used">
              {status.active_bytes === null ? t('settings_storage_not_measured') : formatBytes(status.active_bytes)}
            </Fact>
            <Fact term={t('settings_storage_limit')} name="storage-limit">
              {status.max_active_bytes === null ? t('settings_storage_no_limit') : formatBytes(status.max_active_bytes)}
            </Fact>
          </dl>
          <label>
            <input
              id="storage-unlimited"
              type="checkbox"
              checked={noLimit}
              onChange={(event) => setUnlimited((event.currentTarget as HTMLInputElement).checked)}
            />{' '}
            {t('settings_storage_no_limit')}
          </label>
          {!noLimit ? (
            <label>
              {t('settings_storage_new_limit')}{' '}
              <input id="storage-gb" inputMode="decimal" value={text} onInput={(event) => setTyped((event.currentTarget as HTMLInputElement).value)} />
            </label>
          ) : null}
          {!valid ? <p class="failure">{t('settings_storage_invalid')}</p> : null}
          <div class="actions">
            <PageConfirm
              id="storage-save"
              defaultAction
              label={t('save')}
              question={noLimit ? t('settings_storage_confirm_none') : t('settings_storage_confirm', { size: text.trim() })}
              disabled={!valid}
              confirm={() => void save()}
            />
          </div>
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}
