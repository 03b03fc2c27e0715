// Fields the plan editor uses in several places: a labelled text, and the texts of one judgment (how a
// request is judged simple or complex, and how an answer is judged good enough).
import type { ComponentChildren } from 'preact';

import type { CandidateSelection, JudgmentSettings, PlanCandidate } from '../../client/routing';
import { t } from '../../texts';
import { withCandidate } from './routing-rules';

export function TextField(props: {
  id: string;
  label: string;
  value: string;
  max?: number;
  area?: boolean;
  invalid?: boolean;
  change: (value: string) => void;
}) {
  const input = (event: Event) => props.change((event.currentTarget as HTMLInputElement | HTMLTextAreaElement).value);
  return (
    <label class="field">
      <span>{props.label}</span>
      {props.area ? (
        <textarea id={props.id} maxLength={props.max} value={props.value} aria-invalid={props.invalid} onInput={input} />
      ) : (
        <input id={props.id} maxLength={props.max} value={props.value} aria-invalid={props.invalid} onInput={input} />
      )}
    </label>
  );
}

// The seven texts of a judgment; `prefix` keeps the ids of several judgments on one page apart.
export function JudgmentFields(props: {
  prefix: string;
  judgment: JudgmentSettings;
  change: (next: JudgmentSettings) => void;
  children?: ComponentChildren;
}) {
  const { prefix, judgment, change } = props;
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
      <TextField id={`${prefix}judgment-instructions`} label={t('routing_judgment_instructions')} area value={judgment.degree.instructions} max={4000} change={(value) => setDegree('instructions', value)} />
      <TextField id={`${prefix}judgment-simple`} label={t('routing_judgment_simple')} area value={judgment.degree.simple} max={2000} change={(value) => setDegree('simple', value)} />
      <TextField id={`${prefix}judgment-complex`} label={t('routing_judgment_complex')} area value={judgment.degree.complex} max={2000} change={(value) => setDegree('complex', value)} />
      <TextField id={`${prefix}competence-instructions`} label={t('routing_competence_instructions')} area value={judgment.competence.instructions} max={4000} change={(value) => setCompetence(null, value)} />
      {judgment.competence.criteria.map((criterion, index) => (
        <TextField key={index} id={`${prefix}competence-criterion-${index}`} label={t('routing_competence_criterion', { number: index + 1 })} value={criterion} max={500} change={(value) => setCompetence(index, value)} />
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
  children?: ComponentChildren;
}) {
  const { entries, candidates, change } = props;
  const nameOf = (bindingId: string) => candidates.find((candidate) => candidate.binding_id === bindingId)?.display_name ?? bindingId;
  return (
    <fieldset class="candidate-list" data-list={props.list}>
      <legend>{props.legend}</legend>
      <ul>
        {entries.map((entry) => (
          <li key={entry.binding_id} data-binding={entry.binding_id}>
            <span data-supplied>{nameOf(entry.binding_id)}</span>{' '}
            <button type="button" class="candidate-remove" onClick={() => change(entries.filter((each) => each.binding_id !== entry.binding_id))}>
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
              onClick={() => change(withCandidate(entries, candidate))}>
              + <span data-supplied>{candidate.display_name ?? candidate.binding_id}</span>
            </button>
          ))}
      </div>
      {props.children}
    </fieldset>
  );
}
