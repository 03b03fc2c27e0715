// A compute save, from its preview to its result: the daemon's preview shown as what the change does
// (the sources, models and keys it touches, the plans it affects), then the save after the user's click.
// The program asks its own question when existing keys change; a "no" there ends quietly. A save whose
// answer was lost is looked up by its key, never sent again.
import { useContext, useEffect, useRef, useState } from 'preact/hooks';

import { failureCode } from '../../client/failure';
import { type Feature, noteFeatureRefusal } from '../../client/features-off';
import { sendingConfirmed } from '../../client/in-flight';
import type { CommandFailure, Result } from '../../client/failure';
import { numberText } from '../../client/json';
import {
  type ApplyRequest,
  type SaveAccepted,
  type SavePreview,
  type SaveResult,
  getComputeSaveResult,
} from '../../client/models';
import { CodeFold, FailureView, ReasonText } from '../../components/common';
import { useFocusTrap } from '../../components/focus-trap';
import { useSentChangeWaiting } from '../../components/use-service-outage';
import { ChangeText, type TrackedChange, trackOperation } from '../../components/operation-tracker';
import { failureMessage } from '../../failure-messages';
import { PlanNamesShown, planName } from '../../names';
import { formatList } from '../../format';
import { type TextKey, t } from '../../texts';
import { freshId, pageLanguage } from './read';
import { ValueText } from './value-text';
import { recordChangeWords } from './change-words';

// What a refusal for a feature not turned on says, by the feature.
export const featureOffText: Record<Feature, TextKey> = {
  key_budgets: 'feature_off_key_budgets',
  prices: 'feature_off_prices',
  model_defaults: 'feature_off_model_defaults',
};

// What the page says before a feature's form opens, once the service said the feature is off.
export const featureAheadText: Record<Feature, TextKey> = {
  key_budgets: 'feature_ahead_key_budgets',
  prices: 'feature_ahead_prices',
  model_defaults: 'feature_ahead_model_defaults',
};

type Step =
  | { kind: 'previewing' }
  | { kind: 'preview'; preview: SavePreview }
  | { kind: 'saving'; preview: SavePreview }
  | { kind: 'unknown'; preview: SavePreview; key: string; failure: CommandFailure }
  | { kind: 'saved'; result: SaveResult | null }
  | { kind: 'failed'; failure: CommandFailure; preview: SavePreview | null };

// Codes after which the preview no longer holds: it is made again and the new one shown.
const stalePreview = new Set(['CHANGE_PREVIEW_STALE', 'REVISION_CONFLICT']);

// A save that removes something asks in its own words ("Delete source Alpha API?") with a destructive
// button named for what it does, instead of listing the preview's changes under Save.
export interface Removal {
  // The question, holding the name of what the change is about.
  question: TextKey;
  confirm: TextKey;
  // What the question names, when it is not the change's own name (a key of the source).
  name?: string;
}

// What the page calls the things a preview touches, by "<resource kind>/<id>"; anything not in it is shown
// by its id.
export type ResourceNames = ReadonlyMap<string, string>;

// A source's own names for a preview: the source by its name, its keys by their mask where the page has
// read them, else as the key list numbers them.
export function sourceResourceNames(
  source: { source_id: string; display_name: string; keys?: { key_id: string; fingerprint_hint: string; ordinal: number }[] },
  masks: readonly { key_id: string; masked_key: string }[] = [],
): ResourceNames {
  const names = new Map<string, string>([[`compute_source/${source.source_id}`, source.display_name]]);
  for (const key of Array.isArray(source.keys) ? source.keys : []) {
    names.set(`compute_key/${key.key_id}`, key.fingerprint_hint || t('models_key_numbered', { number: key.ordinal + 1 }));
  }
  for (const key of masks) names.set(`compute_key/${key.key_id}`, key.masked_key);
  return names;
}

export interface SaveFlowProps {
  // What the save changes, for the shell's change tracker.
  change: TrackedChange;
  names?: ResourceNames;
  // What the change does in words, from the form that makes it; the records the daemon lists then wait
  // under Details.
  words?: readonly string[];
  removal?: Removal;
  // The program asks the change's one question itself: the flow sends the change as soon as its preview is
  // in, asks nothing of its own, and a "no" to the program's question closes it.
  askedByProgram?: boolean;
  makePreview: () => Promise<Result<SavePreview>>;
  // `affected` names the plans the preview says the change touches, for a question that tells them.
  apply: (request: ApplyRequest, language: 'en' | 'zh', affected: string[]) => Promise<Result<SaveAccepted>>;
  onDone: (result: SaveResult | null) => void;
  onCancel: () => void;
  // The feature the save sets, named when the service says it is not turned on.
  feature?: Feature;
}

export function SaveFlow({ change, names, words, makePreview, removal, askedByProgram = false, apply, onDone, onCancel, feature }: SaveFlowProps) {
  const [step, setStep] = useState<Step>({ kind: 'previewing' });
  const [round, setRound] = useState(0);
  const flow = useRef<HTMLElement>(null);
  const plans = useContext(PlanNamesShown);
  const waiting = useSentChangeWaiting();
  // A removal's question holds the keyboard as a dialog does, and Escape answers it with Cancel.
  const asksHere = removal !== undefined && !askedByProgram;
  useFocusTrap(flow, { open: asksHere && step.kind === 'preview' ? `removal:${round}` : null, decline: onCancel, modal: false });

  useEffect(() => {
    let live = true;
    setStep({ kind: 'previewing' });
    void makePreview().then((answer) => {
      if (!live) return;
      if (answer.ok && askedByProgram) return void save(answer.value);
      setStep(answer.ok ? { kind: 'preview', preview: answer.value } : { kind: 'failed', failure: answer.failure, preview: null });
    });
    return () => {
      live = false;
    };
  }, [round]);

  const finish = async (accepted: SaveAccepted | null, key: string | null) => {
    trackOperation(change);
    const answer = await getComputeSaveResult(accepted?.operation ?? null, accepted === null ? key : null);
    const result = answer.ok ? answer.value : null;
    setStep({ kind: 'saved', result });
    onDone(result);
  };

  const save = async (preview: SavePreview) => {
    const key = freshId('compute-save');
    setStep({ kind: 'saving', preview });
    const request: ApplyRequest = {
      spec: preview.spec,
      accept_digest: preview.accept_digest,
      expected_revisions: preview.expected_revisions,
      idempotency_key: key,
    };
    const affected = (preview.affected_plan_refs ?? []).map((plan) => planName(plans, plan));
    // A Save under the page's own preview is the user's yes; a change the program asks about is sent
    // once the user answers the program's question.
    const send = () => apply(request, pageLanguage(), affected);
    const answer = await (askedByProgram ? send() : sendingConfirmed(send));
    if (answer.ok) return finish(answer.value, null);
    const code = failureCode(answer.failure) ?? failureMessage(answer.failure, true).code;
    if (code === 'MODEL_SAVE_CANCELLED') return askedByProgram ? onCancel() : setStep({ kind: 'preview', preview });
    if (code !== null && stalePreview.has(code)) return setRound((value) => value + 1);
    if (failureMessage(answer.failure, true).kind === 'may_have_applied') {
      return setStep({ kind: 'unknown', preview, key, failure: answer.failure });
    }
    if (feature !== undefined) noteFeatureRefusal(feature, answer.failure);
    return setStep({ kind: 'failed', failure: answer.failure, preview });
  };

  const lookUp = async (key: string, preview: SavePreview) => {
    const answer = await getComputeSaveResult(null, key);
    if (!answer.ok) return setStep({ kind: 'unknown', preview, key, failure: answer.failure });
    if (answer.value.disposition === 'failed' && answer.value.operation === undefined) {
      // No save was found under the key: nothing was applied, and the preview may be saved again.
      return setStep({ kind: 'preview', preview });
    }
    setStep({ kind: 'saved', result: answer.value });
    onDone(answer.value);
  };

  return (
    <section ref={flow} class={asksHere ? 'save-flow confirm-step' : 'save-flow'} data-step={step.kind} data-removal={removal ? 'true' : undefined}>
      {step.kind === 'previewing' ? <p>{t('loading')}</p> : null}
      {'preview' in step && step.preview !== null && !(askedByProgram && step.kind === 'saving') ? (
        removal ? <RemovalQuestion question={{ text: removal.question, name: removal.name ?? change.name }} preview={step.preview} /> : <PreviewView preview={step.preview} names={names} words={words} />
      ) : null}
      {step.kind === 'failed' ? <FailureView failure={step.failure} change featureOff={feature === undefined ? undefined : featureOffText[feature]} /> : null}
      {step.kind === 'unknown' ? (
        <>
          <FailureView failure={step.failure} change />
          <button type="button" data-action="look-up-save" onClick={() => void lookUp(step.key, step.preview)}>
            {t('models_save_look_up')}
          </button>
        </>
      ) : null}
      {step.kind === 'saved' ? <SavedView result={step.result} /> : null}
      <div class="actions">
        {step.kind === 'preview' || (step.kind === 'failed' && step.preview !== null) ? (
          <button type="button" class={removal ? 'danger' : 'primary'} data-action="apply-save" disabled={waiting} onClick={() => void save(step.preview as SavePreview)}>
            {t(removal?.confirm ?? 'save')}
          </button>
        ) : null}
        {/* A change the program asks about is being saved only once the user said yes to its question. */}
        {step.kind === 'saving' && (!askedByProgram || waiting) ? <span>{t('models_saving')}</span> : null}
        {step.kind !== 'saved' && step.kind !== 'saving' ? (
          <button type="button" data-action="cancel-save" data-autofocus={removal ? true : undefined} onClick={onCancel}>
            {t('cancel')}
          </button>
        ) : null}
      </div>
    </section>
  );
}

function AffectedPlans({ preview }: { preview: SavePreview }) {
  const plans = useContext(PlanNamesShown);
  const affected = preview.affected_plan_refs ?? [];
  if (affected.length === 0) return null;
  return (
    <p class="affected-plans">
      {t('models_save_affected_plans')}{' '}
      <span data-supplied>{formatList(affected.map((plan) => planName(plans, plan)))}</span>
    </p>
  );
}

function RemovalQuestion({ question, preview }: { question: TrackedChange; preview: SavePreview }) {
  return (
    <div class="save-preview">
      <p class="removal-question">
        <ChangeText change={question} />
      </p>
      <AffectedPlans preview={preview} />
    </div>
  );
}

function PreviewView({ preview, names, words = [] }: { preview: SavePreview; names?: ResourceNames; words?: readonly string[] }) {
  const records = (
    <ul class="save-changes">
      {preview.changes.map((change) => (
        <li key={`${change.resource_kind}/${change.resource_id}`}>
          <RecordChange change={change} names={names} />
        </li>
      ))}
    </ul>
  );
  const said = words.length > 0 && preview.changes.length > 0;
  return (
    <div class="save-preview">
      <h3>{t('models_save_preview_heading')}</h3>
      {said ? (
        <>
          <ul class="save-changes" data-words>
            {words.map((line) => (
              <li key={line}>{line}</li>
            ))}
          </ul>
          <details class="details-fold save-records">
            <summary>{t('views_details')}</summary>
            <p>{t('models_words_records')}</p>
            {records}
          </details>
        </>
      ) : (
        records
      )}
      {preview.changes.length === 0 ? <p>{t('models_save_no_changes')}</p> : null}
      <AffectedPlans preview={preview} />
    </div>
  );
}

// One record the preview lists, in words; the page's name for it where it has one, and its id under
// Details where it has none.
function RecordChange({ change, names }: { change: SavePreview['changes'][number]; names?: ResourceNames }) {
  const words = recordChangeWords(change, names);
  const named = names?.has(`${change.resource_kind}/${change.resource_id}`) === true;
  if (words === null) {
    return (
      <>
        <ValueText prefix="models_change_action" value={change.action} /> · <ValueText prefix="models_resource" value={change.resource_kind} />{' '}
        <ResourceName names={names} kind={change.resource_kind} id={change.resource_id} />
      </>
    );
  }
  return (
    <>
      <span data-supplied={named ? true : undefined} data-id={change.resource_id}>
        {words}
      </span>
      {named ? null : <CodeFold code={change.resource_id} label={t('models_change_resource_id')} />}
    </>
  );
}

// The resource's name where the page knows it; where it does not (a source the first save makes), the kind
// alone says enough, and the daemon's id waits in the Details fold for support.
function ResourceName({ names, kind, id }: { names?: ResourceNames; kind: string; id: string }) {
  const name = names?.get(`${kind}/${id}`);
  if (name === undefined) return <CodeFold code={id} label={t('models_change_resource_id')} />;
  return (
    <span data-supplied data-id={id}>
      {name}
    </span>
  );
}

function SavedView({ result }: { result: SaveResult | null }) {
  if (result === null) return <p data-saved="unknown">{t('models_save_submitted')}</p>;
  return (
    <p class="save-result" data-saved={result.disposition}>
      <ValueText prefix="models_disposition" value={result.disposition} />
      {result.saved_revision !== undefined ? ` · ${t('publication_revision', { revision: numberText(result.saved_revision) })}` : ''}
      {result.reason ? (
        <>
          {' '}
          <ReasonText reason={result.reason} />
        </>
      ) : null}
    </p>
  );
}
