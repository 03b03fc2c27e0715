// The complexity classifier's own controls: its header secret, a test of the local rules and the export of
// its API contract.
import { useState } from 'preact/hooks';

import {
  type ApplyResult,
  saveClassifierHeaderSecret,
  saveClassifierOpenapi,
  testClassifierDecision,
} from '../../../client/models-catalog';
import { sendingConfirmed } from '../../../client/in-flight';
import { CardHeading, FailureView } from '../../../components/common';
import { t, tValue } from '../../../texts';
import { useEditsClaim } from '../../../unsaved-work';
import { SecretInput } from '../../../components/secret-input';
import { SavedNote } from './saved-note';

export function ClassifierSection() {
  const [secretId, setSecretId] = useState('');
  const [secret, setSecret] = useState('');
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [exported, setExported] = useState(false);
  const [localTest, setLocalTest] = useState<string | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const secretSaved = useEditsClaim(true, { secretId, secret }, { text: 'catalog_classifier_heading' });

  const saveSecret = async () => {
    if (secretId.trim() === '' || secret === '') return;
    setBusy(true);
    const answer = await sendingConfirmed(() => saveClassifierHeaderSecret({ secret_id: secretId.trim(), secret }));
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setSaved(answer.ok ? answer.value : null);
    if (!answer.ok) return;
    setSecret('');
    secretSaved();
  };

  const exportContract = async () => {
    setBusy(true);
    const answer = await saveClassifierOpenapi();
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    // A dialog the user cancelled changes nothing and says nothing.
    setExported(answer.ok && answer.value === 'saved');
  };

  const testLocal = async () => {
    setBusy(true);
    const answer = await testClassifierDecision({ kind: 'local_rules' });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setLocalTest(answer.ok ? answer.value.outcome : null);
  };

  return (
    <section class="card" id="classifier">
      <CardHeading text={t('catalog_classifier_heading')} />
      <form
        class="editor"
        onSubmit={(event) => {
          event.preventDefault();
          void saveSecret();
        }}
      >
        <label>
          {t('catalog_classifier_secret_id')}{' '}
          <input type="text" data-field="classifier-secret-id" value={secretId} onInput={(event) => setSecretId((event.currentTarget as HTMLInputElement).value)} />
        </label>
        <label>
          {t('catalog_classifier_secret')}{' '}
          <SecretInput data-field="classifier-secret" value={secret} onValue={setSecret} />
        </label>
        <div class="actions">
          <button type="submit" data-action="save-classifier-secret" disabled={busy || secretId.trim() === '' || secret === ''}>
            {t('save')}
          </button>
        </div>
      </form>
      <SavedNote result={saved} />
      {localTest !== null ? (
        <p data-classifier-outcome={localTest}>
          {t('catalog_classifier_result')} {tValue('catalog_test_outcome', localTest)}
        </p>
      ) : null}
      {exported ? <p class="saved" data-exported>{t('catalog_saved')}</p> : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
      <div class="actions">
        <button type="button" data-action="test-local-rules" disabled={busy} onClick={() => void testLocal()}>
          {t('catalog_test_local_rules')}
        </button>
        <button type="button" data-action="export-openapi" disabled={busy} onClick={() => void exportContract()}>
          {t('catalog_export_openapi')}
        </button>
      </div>
    </section>
  );
}
