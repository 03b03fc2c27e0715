// Fields the plan editor uses in several places: a labelled text, and the texts of one judgment (how a
// request is judged simple or complex, and how an answer is judged good enough).
import type { ComponentChildren } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

import type { CandidateSelection, JudgmentSettings, PlanCandidate } from '../../client/routing';
import { focusGently } from '../../components/focus-trap';
import { t } from '../../texts';
import { withCandidate } from './routing-rules';

export function TextField(props: {
  id: string;
  label: string;
  value: string;
  max?: number;
  area?: boolean;
  invalid?: boolean;
  // Told beside the field, and read out with it.
  problem?: string;
  change: (value: string) => void;
}) {
  const input = (event: Event) => props.change((event.currentTarget as HTMLInputElement | HTMLTextAreaElement).value);
  const described = props.problem === undefined ? undefined : `${props.id}-problem`;
  const invalid = props.invalid === true || props.problem !== undefined ? true : undefined;
  return (
    <label class="field">
      <span>{props.label}</span>
      {props.area ? (
        <textarea id={props.id} maxLength={props.max} value={props.value} aria-invalid={invalid} aria-describedby={described} onInput={input} />
      ) : (
        <input id={props.id} maxLength={props.max} value={props.value} aria-invalid={invalid} aria-describedby={described} onInput={input} />
      )}
      {props.problem !== undefined ? (
        <span id={described} class="failure field-problem" data-problem="text_missing">
          {props.problem}
        </span>
      ) : null}
    </label>
  );
}

// The label of a judgment text by its place in the judgment (as `judgmentTexts` orders them).
export function judgmentTextLabel(place: number): string {
  const fixed = [t('routing_judgment_instructions'), t('routing_judgment_simple'), t('routing_judgment_complex'), t('routing_competence_instructions')];
  return fixed[place] ?? t('routing_competence_criterion', { number: place - fixed.length + 1 });
}

// The seven texts of a judgment; `prefix` keeps the ids of several judgments on one page apart.
// `missing` names the places of the texts still to be written, each marked at its field.
export function JudgmentFields(props: {
  prefix: string;
  judgment: JudgmentSettings;
  missing?: number[];
  change: (next: JudgmentSettings) => void;
  children?: ComponentChildren;
}) {
  const { prefix, judgment, change } = props;
  const problem = (place: number) => (props.missing?.includes(place) ? t('routing_text_missing') : undefined);
  const setDegree = (key: 'instructions' | 'simple' | 'complex', value: string) =>
    change({ ...judgment, degree: { ...judgment.degree, [key]: value } });
  const setCompetence = (index: number | null, value: string) => {
    const competence = judgment.competence;
    change({
      ...judgment,
      competence:
        index === null
          ? { ...competence, instructions: value }
          : { ...competence, criteria: competence.criteria.map((item, at) => (at === index ? value : item)) },
    });
  };
  return (
    <>
      <TextField id={`${prefix}judgment-instructions`} label={judgmentTextLabel(0)} area value={judgment.degree.instructions} max={4000} problem={problem(0)} change={(value) => setDegree('instructions', value)} />
      <TextField id={`${prefix}judgment-simple`} label={judgmentTextLabel(1)} area value={judgment.degree.simple} max={2000} problem={problem(1)} change={(value) => setDegree('simple', value)} />
      <TextField id={`${prefix}judgment-complex`} label={judgmentTextLabel(2)} area value={judgment.degree.complex} max={2000} problem={problem(2)} change={(value) => setDegree('complex', value)} />
      <TextField id={`${prefix}competence-instructions`} label={judgmentTextLabel(3)} area value={judgment.competence.instructions} max={4000} problem={problem(3)} change={(value) => setCompetence(null, value)} />
      {judgment.competence.criteria.map((criterion, index) => (
        <TextField key={index} id={`${prefix}competence-criterion-${index}`} label={judgmentTextLabel(index + 4)} value={criterion} max={500} problem={problem(index + 4)} change={(value) => setCompetence(index, value)} />
      ))}
      {props.children}
    </>
  );
}

// One candidate list: its models with Remove, and a button for each routable model not in it yet.
export function CandidatePicker(props: {
  list: string;
  legend: string;
  entries: CandidateSelection[];
  candidates: PlanCandidate[];
  change: (entries: CandidateSelection[]) => void;
  // Said under the list when it blocks what was asked (an empty list of a plan to publish).
  problem?: string;
  children?: ComponentChildren;
}) {
  const { entries, candidates, change } = props;
  const nameOf = (bindingId: string) => candidates.find((candidate) => candidate.binding_id === bindingId)?.display_name ?? bindingId;
  // A button pressed here leaves the page with what it added or removed; the focus it held goes on to the
  // next button of its kind in the list (the one before it when it was the last), else to the model's
  // button of the other kind, rather than to the document's body.
  const list = useRef<HTMLFieldSetElement>(null);
  const handOn = useRef<{ kind: 'candidate-add' | 'candidate-remove'; place: number; binding: string; button: HTMLElement } | null>(null);
  const pressed = (event: Event, binding: string) => {
    const button = event.currentTarget as HTMLElement;
    if (list.current === null) return;
    const kind = button.classList.contains('candidate-add') ? 'candidate-add' : 'candidate-remove';
    handOn.current = { kind, place: [...list.current.querySelectorAll(`.${kind}`)].indexOf(button), binding, button };
  };
  useEffect(() => {
    const pending = handOn.current;
    // The effects of a drawing made before the press can run after it: the press waits for the drawing
    // that takes its button away.
    if (pending === null || pending.button.isConnected) return;
    handOn.current = null;
    // Only focus the button took with it is handed on: focus the user has put elsewhere stays there.
    const active = document.activeElement;
    if (list.current === null || (active !== null && active !== document.body)) return;
    const same = [...list.current.querySelectorAll<HTMLElement>(`.${pending.kind}`)];
    const other = pending.kind === 'candidate-add' ? 'candidate-remove' : 'candidate-add';
    const next =
      same[Math.min(pending.place, same.length - 1)] ??
      list.current.querySelector<HTMLElement>(`[data-binding="${CSS.escape(pending.binding)}"] .${other}, .${other}[data-binding="${CSS.escape(pending.binding)}"]`);
    if (next !== null && next !== undefined) focusGently(next);
  });
  return (
    <fieldset class="candidate-list" data-list={props.list} ref={list}>
      <legend>{props.legend}</legend>
      <ul>
        {entries.map((entry) => (
          <li key={entry.binding_id} data-binding={entry.binding_id}>
            <span data-supplied>{nameOf(entry.binding_id)}</span>{' '}
            <button
              type="button"
              class="candidate-remove"
              onClick={(event) => {
                pressed(event, entry.binding_id);
                change(entries.filter((each) => each.binding_id !== entry.binding_id));
              }}
            >
              {t('routing_remove')}
            </button>
          </li>
        ))}
      </ul>
      <div class="candidate-choices">
        {candidates
          .filter((candidate) => candidate.routable === true && !entries.some((entry) => entry.binding_id === candidate.binding_id))
          .map((candidate) => (
            <button key={candidate.binding_id} type="button" class="candidate-add" data-binding={candidate.binding_id}
              onClick={(event) => {
                pressed(event, candidate.binding_id);
                change(withCandidate(entries, candidate));
              }}>
              + <span data-supplied>{candidate.display_name ?? candidate.binding_id}</span>
            </button>
          ))}
      </div>
      {props.problem !== undefined ? (
        <p class="failure field-problem" data-problem="list_empty">
          {props.problem}
        </p>
      ) : null}
      {props.children}
    </fieldset>
  );
}
