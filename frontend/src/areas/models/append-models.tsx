// Adding models to a saved source: a fresh check of the source lists the models its provider offers now;
// the user picks those the source does not have yet, previews the change and saves it.
import { useRef, useState } from 'preact/hooks';

import type { CommandFailure } from '../../client/failure';
import {
  type CandidateView,
  type ComputeManagementSnapshot,
  type ComputeSource,
  type ConnectionCheckViewV2,
  applyComputeSave,
  cancelModelConnectionCheck,
  checkSavedModelConnectionV2,
  previewComputeSave,
} from '../../client/models';
import { CardHeading, FailureView } from '../../components/common';
import { t } from '../../texts';
import { appendModelsChange, modelsToAdd, sourceActions } from './changes';
import { checkInFailure } from './check-and-save';
import { CheckStages, NetworkEvidence } from './check-view';
import { freshId } from './read';
import { SaveFlow } from './save-flow';
import { addedModelsWords } from './change-words';

type AppendStep =
  | { kind: 'idle' }
  | { kind: 'checking'; checkId: string }
  | { kind: 'failed'; failure: CommandFailure | null; view: ConnectionCheckViewV2 | null }
  | { kind: 'choosing'; view: ConnectionCheckViewV2; candidate: CandidateView };

export function AppendModelsSection({ snapshot, source, reload }: { snapshot: ComputeManagementSnapshot; source: ComputeSource; reload: () => void }) {
  const [step, setStep] = useState<AppendStep>({ kind: 'idle' });
  const [chosen, setChosen] = useState<string[]>([]);
  const [previewing, setPreviewing] = useState(false);
  const edit = useRef(0);
  if (!sourceActions(source).includes('append_models')) return null;

  const start = async () => {
    const checkId = freshId('check');
    edit.current += 1;
    setChosen([]);
    setPreviewing(false);
    setStep({ kind: 'checking', checkId });
    const answer = await checkSavedModelConnectionV2({
      request: { source_id: source.source_id, expected_source_revision: source.revision, edit_revision: edit.current, check_id: checkId },
      network_edit: null,
    });
    if (!answer.ok) return setStep({ kind: 'failed', failure: answer.failure, view: checkInFailure(answer.failure) });
    const candidate = answer.value.check?.candidate;
    if (candidate === undefined) return setStep({ kind: 'failed', failure: null, view: answer.value });
    setStep({ kind: 'choosing', view: answer.value, candidate });
  };
  const close = () => {
    setStep({ kind: 'idle' });
    setPreviewing(false);
  };
  const offered = step.kind === 'choosing' ? modelsToAdd(source, step.candidate) : [];

  return (
    <section class="card" id="source-append-models">
      <CardHeading text={t('models_append_heading')}>
        {step.kind === 'checking' ? (
          <button type="button" data-action="cancel-append-check" onClick={() => void cancelModelConnectionCheck(step.checkId)}>
            {t('cancel')}
          </button>
        ) : (
          <button type="button" data-action="append-models" disabled={previewing} onClick={() => void start()}>
            {t('models_action_append_models')}
          </button>
        )}
      </CardHeading>
      {step.kind === 'idle' ? <p>{t('models_append_explain')}</p> : null}
      {step.kind === 'checking' ? <p>{t('models_checking')}</p> : null}
      {step.kind === 'failed' ? (
        <>
          {step.failure !== null ? <FailureView failure={step.failure} /> : <p>{t('models_append_unavailable')}</p>}
          {step.view?.check ? <CheckStages check={step.view.check} /> : null}
        </>
      ) : null}
      {step.kind === 'choosing' ? (
        <>
          <CheckStages check={step.view.check as NonNullable<ConnectionCheckViewV2['check']>} />
          {step.view.network ? <NetworkEvidence network={step.view.network} /> : null}
          {offered.length === 0 ? <p id="append-none">{t('models_append_none')}</p> : null}
          <ul class="append-models">
            {offered.map((model) => (
              <li key={model.model_ref} data-append={model.model_ref}>
                <label>
                  <input
                    type="checkbox"
                    data-append-choice={model.model_ref}
                    checked={chosen.includes(model.model_ref)}
                    disabled={previewing}
                    onChange={(event) => {
                      const on = (event.currentTarget as HTMLInputElement).checked;
                      setChosen(on ? [...chosen, model.model_ref] : chosen.filter((ref) => ref !== model.model_ref));
                    }}
                  />
                  <span data-supplied data-model-id={model.upstream_model_id}>{model.display_name || model.upstream_model_id}</span>
                </label>
              </li>
            ))}
          </ul>
          {!previewing ? (
            <div class="actions">
              <button type="button" class="primary" data-action="preview-append" disabled={chosen.length === 0} onClick={() => setPreviewing(true)}>
                {t('models_preview_change')}
              </button>
              <button type="button" onClick={close}>
                {t('cancel')}
              </button>
            </div>
          ) : (
            <SaveFlow
              change={{ text: 'tracker_source_models_add', name: source.display_name }}
              words={addedModelsWords(source.display_name, offered.filter((model) => chosen.includes(model.model_ref)).map((model) => model.display_name || model.upstream_model_id))}
              makePreview={() =>
                // Models go in the order the provider lists them, whatever order they were ticked in.
                previewComputeSave(appendModelsChange(snapshot, source, step.candidate, offered.map((model) => model.model_ref).filter((ref) => chosen.includes(ref))))
              }
              apply={applyComputeSave}
              onDone={() => reload()}
              onCancel={() => setPreviewing(false)}
            />
          )}
        </>
      ) : null}
    </section>
  );
}
