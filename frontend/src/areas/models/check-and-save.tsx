// The end of a new connection's form: its key, the check in five stages, and the save. The key is
// registered as a protected input just before the check and the field emptied; a key for an address that
// is neither https nor on this computer waits for the user's consent. An input that is not saved is
// released when a new key replaces it or the form goes away.
import { useEffect, useRef, useState } from 'preact/hooks';

import type { CommandFailure, Result } from '../../client/failure';
import { failureCode } from '../../client/failure';
import {
  type CandidateRef,
  type ConnectionCheckViewV2,
  type NetworkPolicy,
  type RevisionSet,
  applyComputeSave,
  cancelModelConnectionCheck,
  previewComputeSaveV4,
  registerProtectedModelInput,
  releaseProtectedModelInput,
} from '../../client/models';
import { FailureView } from '../../components/common';
import { failureMessage } from '../../failure-messages';
import { navigate } from '../../router';
import { moveOnSaved, useEditsClaim } from '../../unsaved-work';
import { t } from '../../texts';
import { SecretInput } from '../../components/secret-input';
import { noticeForSources } from './changes';
import { CheckStages, NetworkEvidence } from './check-view';
import { freshId } from './read';
import { keyTravelsInClear } from './rules';
import { SaveFlow } from './save-flow';
import { newSourceWords } from './change-words';

type CheckState =
  | { kind: 'idle' }
  | { kind: 'running'; checkId: string }
  | { kind: 'done'; view: ConnectionCheckViewV2 }
  | { kind: 'failed'; failure: CommandFailure; view: ConnectionCheckViewV2 | null };

// The check view a failed check carries in the daemon's envelope, when it carries one.
export function checkInFailure(failure: CommandFailure): ConnectionCheckViewV2 | null {
  if (typeof failure !== 'object' || failure === null || failure.source !== 'backend') return null;
  const data = (failure.envelope as { data?: unknown }).data;
  if (typeof data !== 'object' || data === null || !('check' in data)) return null;
  return data as ConnectionCheckViewV2;
}

export function CheckAndSave(props: {
  // The new source's name.
  name: string;
  // Whether everything but the key is ready to be checked.
  complete: boolean;
  keyRequired: boolean;
  // The address the key would travel to.
  address: string;
  policy: NetworkPolicy | null;
  revisions: RevisionSet | null;
  check: (input: CandidateRef | null, checkId: string, editRevision: number) => Promise<Result<ConnectionCheckViewV2>>;
}) {
  const { name, complete, keyRequired, address, policy, revisions, check } = props;
  const [key, setKey] = useState('');
  useEditsClaim(true, key, { text: 'work_source_key', name });
  const [clearConfirmed, setClearConfirmed] = useState(false);
  const [keyFailure, setKeyFailure] = useState<CommandFailure | null>(null);
  const [state, setState] = useState<CheckState>({ kind: 'idle' });
  const [saving, setSaving] = useState(false);
  const [saved, setSaved] = useState(false);
  const editRevision = useRef(0);
  const input = useRef<CandidateRef | null>(null);
  const inputSaved = useRef(false);

  const release = () => {
    const held = input.current;
    input.current = null;
    if (held !== null && !inputSaved.current) void releaseProtectedModelInput(held);
  };
  // Leaving the form abandons whatever key was registered and not saved.
  useEffect(() => release, []);

  const inClear = keyRequired && keyTravelsInClear(address);
  const keyGiven = !keyRequired || key !== '' || input.current !== null;
  const ready = complete && keyGiven && (!inClear || clearConfirmed) && state.kind !== 'running';

  const run = async () => {
    if (!ready) return;
    setKeyFailure(null);
    setSaving(false);
    if (keyRequired && key !== '') {
      // A new key replaces the input registered before it.
      release();
      inputSaved.current = false;
      const registered = await registerProtectedModelInput(key, null);
      if (!registered.ok) {
        if (failureCode(registered.failure) === 'CREDENTIAL_INPUT_INVALID') return setKeyFailure(registered.failure);
        return setState({ kind: 'failed', failure: registered.failure, view: null });
      }
      input.current = registered.value.input_candidate;
      setKey('');
    }
    const checkId = freshId('check');
    editRevision.current += 1;
    setState({ kind: 'running', checkId });
    const answer = await check(keyRequired ? input.current : null, checkId, editRevision.current);
    if (answer.ok) return setState({ kind: 'done', view: answer.value });
    if (failureCode(answer.failure) === 'CREDENTIAL_INPUT_INVALID') {
      setKeyFailure(answer.failure);
      return setState({ kind: 'idle' });
    }
    setState({ kind: 'failed', failure: answer.failure, view: checkInFailure(answer.failure) });
  };

  const shown = state.kind === 'done' || state.kind === 'failed' ? state.view : null;
  const candidate = state.kind === 'done' ? (state.view.check?.candidate ?? null) : null;

  const preview = () => {
    const keyEdits = input.current === null ? [] : [{ action: 'add' as const, input_candidate: input.current }];
    return previewComputeSaveV4(
      {
        schema: 'norvane.compute-management-change/v2',
        subject: { kind: 'candidate', candidate: (candidate as NonNullable<typeof candidate>).candidate },
        expected_revisions: revisions as RevisionSet,
        selected_model_refs: (candidate?.models ?? []).filter((model) => model.selectable !== false).map((model) => model.model_ref),
        intent: 'save_ready',
        key_edits: keyEdits,
      },
      {},
      {
        expected_network_revision: shown?.network?.expected_network_revision ?? 0,
        policy: policy as NetworkPolicy,
      },
    );
  };

  return (
    <div class="check-and-save">
      {keyRequired ? (
        <label>
          {t('models_key_label')}
          <SecretInput
            id="connection-key"
            value={key}
            onValue={setKey}
            aria-invalid={keyFailure !== null}
            placeholder={input.current !== null ? t('models_key_registered') : ''}
          />
        </label>
      ) : null}
      {keyFailure !== null ? <FailureView failure={keyFailure} /> : null}
      {inClear ? (
        <div class="plain-http-warning" role="alert">
          <p>{t('models_plain_http_warning')}</p>
          <label>
            <input
              id="connection-plain-http"
              type="checkbox"
              checked={clearConfirmed}
              onChange={(event) => setClearConfirmed((event.currentTarget as HTMLInputElement).checked)}
            />
            {t('models_plain_http_confirm')}
          </label>
        </div>
      ) : null}
      <div class="actions">
        <button type="button" class="primary" data-action="check-connection" data-default-action disabled={!ready} onClick={() => void run()}>
          {t('check')}
        </button>
        {state.kind === 'running' ? (
          <>
            <span>{t('models_checking')}</span>
            <button type="button" data-action="cancel-check" onClick={() => void cancelModelConnectionCheck(state.checkId)}>
              {t('cancel')}
            </button>
          </>
        ) : null}
      </div>
      {state.kind === 'failed' ? <FailureView failure={state.failure} /> : null}
      {shown?.check ? <CheckStages check={shown.check} /> : null}
      {shown?.network ? <NetworkEvidence network={shown.network} /> : null}
      {candidate !== null && !saving && !saved ? (
        <button type="button" class="primary" data-action="save-connection" disabled={revisions === null || policy === null} onClick={() => setSaving(true)}>
          {t('models_save_connection')}
        </button>
      ) : null}
      {candidate !== null && saving && revisions !== null && policy !== null ? (
        <SaveFlow
          change={{ text: 'tracker_source_add', name }}
          words={newSourceWords(name, (candidate.models ?? []).filter((model) => model.selectable !== false).map((model) => model.display_name || model.upstream_model_id))}
          makePreview={preview}
          apply={(request, language) => {
            inputSaved.current = true;
            return applyComputeSave(request, language).then((answer) => {
              // Only a save that may have gone through keeps the input; the desktop releases it then.
              if (!answer.ok && failureMessage(answer.failure, true).kind !== 'may_have_applied') inputSaved.current = false;
              return answer;
            });
          }}
          onDone={(result) => {
            setSaved(true);
            // A source saved is shown where the sources are, with a word that it was saved.
            if (result?.disposition !== 'saved') return;
            noticeForSources({ name, sourceId: typeof result.source_id === 'string' ? result.source_id : null });
            moveOnSaved(() => navigate('/models/sources'));
          }}
          onCancel={() => setSaving(false)}
        />
      ) : null}
    </div>
  );
}
