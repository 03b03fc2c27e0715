// The plan editor: the name, purpose and alias, one of four modes with its candidate lists and judgment
// texts, delegation, and the six actions. The daemon's options follow the form 200 ms after the last edit;
// an answer to an older request than the latest is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';

import type { Json } from '../../client/json';
import { numberText } from '../../client/json';
import {
  type EditorAction,
  type PlanEditorOptions,
  type PlanEditorState,
  planEditorOptions,
  previewPlanEditor,
} from '../../client/routing';
import { CardHeading, FailureView } from '../../components/common';
import { PageConfirm } from '../../components/page-confirm';
import { RecordView } from '../../components/record-view';
import { navigate } from '../../router';
import { currentLanguage, t } from '../../texts';
import type { SnapshotState } from '../service';
import { ChangeResult, usePlanChange } from './change-result';
import {
  type CandidateList,
  LatestOnly,
  addCandidate,
  catalogEntries,
  defaultEditorState,
  editorModes,
  listOf,
  modeLists,
  newDraftId,
  optionsDelay,
  removeCandidate,
} from './routing-rules';

export type EditorTarget = { kind: 'new' } | { kind: 'plan'; id: string } | { kind: 'draft'; id: string };

function TextField(props: { id: string; label: string; value: string; max?: number; area?: boolean; change: (value: string) => void }) {
  const input = (event: Event) => props.change((event.currentTarget as HTMLInputElement | HTMLTextAreaElement).value);
  return (
    <label class="field">
      <span>{props.label}</span>
      {props.area ? (
        <textarea id={props.id} maxLength={props.max} value={props.value} onInput={input} />
      ) : (
        <input id={props.id} maxLength={props.max} value={props.value} onInput={input} />
      )}
    </label>
  );
}

function Judgment({ state, change }: { state: PlanEditorState; change: (next: PlanEditorState) => void }) {
  const judgment = state.smart.judgment;
  const setDegree = (key: 'instructions' | 'simple' | 'complex', value: string) =>
    change({ ...state, smart: { ...state.smart, judgment: { ...judgment, degree: { ...judgment.degree, [key]: value } } } });
  const setCompetence = (index: number | null, value: string) => {
    const competence = judgment.competence;
    const next =
      index === null
        ? { ...competence, instructions: value }
        : { ...competence, criteria: competence.criteria.map((item, at) => (at === index ? value : item)) };
    change({ ...state, smart: { ...state.smart, judgment: { ...judgment, competence: next } } });
  };
  return (
    <fieldset id="judgment">
      <legend>{t('routing_judgment')}</legend>
      <p class="muted">{t('routing_judgment_help')}</p>
      <TextField id="judgment-instructions" label={t('routing_judgment_instructions')} area value={judgment.degree.instructions} max={4000} change={(value) => setDegree('instructions', value)} />
      <TextField id="judgment-simple" label={t('routing_judgment_simple')} area value={judgment.degree.simple} max={2000} change={(value) => setDegree('simple', value)} />
      <TextField id="judgment-complex" label={t('routing_judgment_complex')} area value={judgment.degree.complex} max={2000} change={(value) => setDegree('complex', value)} />
      <TextField id="competence-instructions" label={t('routing_competence_instructions')} area value={judgment.competence.instructions} max={4000} change={(value) => setCompetence(null, value)} />
      {judgment.competence.criteria.map((criterion, index) => (
        <TextField key={index} id={`competence-criterion-${index}`} label={t('routing_competence_criterion', { number: index + 1 })} value={criterion} max={500} change={(value) => setCompetence(index, value)} />
      ))}
      <TextField
        id="complex-keywords"
        label={t('routing_complex_keywords')}
        value={state.smart.complex_keywords.join(', ')}
        max={2000}
        change={(value) => change({ ...state, smart: { ...state.smart, complex_keywords: value.split(',').map((word) => word.trim()).filter((word) => word !== '') } })}
      />
    </fieldset>
  );
}

function CandidateLists(props: { state: PlanEditorState; options: PlanEditorOptions | null; change: (next: PlanEditorState) => void }) {
  const { state, options, change } = props;
  const candidates = options?.candidates ?? [];
  const nameOf = (bindingId: string) => candidates.find((candidate) => candidate.binding_id === bindingId)?.display_name ?? bindingId;
  return (
    <>
      {modeLists(state).map((list: CandidateList) => (
        <fieldset key={list} class="candidate-list" data-list={list}>
          <legend>{t(`routing_list_${list}`)}</legend>
          <ul>
            {listOf(state, list).map((entry) => (
              <li key={entry.binding_id} data-binding={entry.binding_id}>
                <span data-supplied>{nameOf(entry.binding_id)}</span>{' '}
                <button type="button" class="candidate-remove" onClick={() => change(removeCandidate(state, list, entry.binding_id))}>
                  {t('routing_remove')}
                </button>
              </li>
            ))}
          </ul>
          <div class="candidate-choices">
            {candidates
              .filter((candidate) => candidate.routable === true && !listOf(state, list).some((entry) => entry.binding_id === candidate.binding_id))
              .map((candidate) => (
                <button key={candidate.binding_id} type="button" class="candidate-add" data-binding={candidate.binding_id}
                  onClick={() => change(addCandidate(state, list, candidate))}>
                  + <span data-supplied>{candidate.display_name ?? candidate.binding_id}</span>
                </button>
              ))}
          </div>
        </fieldset>
      ))}
    </>
  );
}

function OptionsView({ options, failure }: { options: PlanEditorOptions | null; failure: unknown }) {
  if (failure !== null) return <FailureView failure={failure} />;
  if (options === null) return <p class="muted">{t('loading')}</p>;
  const contextWindow = options.context_window?.maximum_tokens;
  const unavailable = options.unavailable_candidates ?? [];
  return (
    <div id="editor-options">
      <p id="context-window">
        {t('routing_context_window')}{' '}
        {contextWindow === undefined || contextWindow === null ? t('routing_not_yet_known') : t('routing_tokens', { tokens: numberText(contextWindow) })}
      </p>
      {options.suggested_alias ? (
        <p>
          {t('routing_suggested_alias')} <code data-supplied>{options.suggested_alias}</code>
        </p>
      ) : null}
      {unavailable.length > 0 ? (
        <>
          <h4>{t('routing_unavailable')}</h4>
          <ul id="unavailable-candidates">
            {unavailable.map((entry) => (
              <li key={entry.binding_id}>
                <span data-supplied>{entry.display_name ?? entry.binding_id}</span> <small data-supplied>{entry.reason}</small>
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {(['free_suggestions', 'ratings', 'claude_capabilities', 'codex_capabilities', 'dsh_capabilities'] as const).map((key) =>
        options[key] !== undefined && options[key] !== null ? (
          <details key={key}>
            <summary>{t(`routing_options_${key}`)}</summary>
            <RecordView value={options[key] as Json} />
          </details>
        ) : null,
      )}
    </div>
  );
}

// The workers a plan can delegate to, and the protocols they speak to the gateway.
const workerHarnesses = ['codex_cli', 'claude_code', 'qoder_cli', 'pi', 'deepseek_harness', 'opencode'] as const;
const workerProtocols = ['responses', 'messages', 'chat_completions'] as const;

const confirmedActions = ['discard_draft', 'disable', 'delete'] as const;

export function PlanEditor({ target, snapshot }: { target: EditorTarget; snapshot: SnapshotState }) {
  const entries = snapshot.view.status === 'ready' ? catalogEntries(snapshot.view.value.catalog) : [];
  const entry =
    target.kind === 'plan'
      ? entries.find((each) => each.kind === 'plan' && each.id === target.id)
      : target.kind === 'draft'
        ? entries.find((each) => each.kind === 'draft' && each.id === target.id)
        : undefined;
  const planId = target.kind === 'plan' ? target.id : (entry?.planId ?? null);
  const draftRevision = target.kind === 'draft' ? (entry?.revision ?? null) : null;
  const headRevision = target.kind === 'plan' ? (entry?.revision ?? null) : null;
  const [draftId] = useState(() => entry?.draftId ?? (target.kind === 'draft' ? target.id : newDraftId()));
  const [state, setState] = useState<PlanEditorState | null>(() => entry?.editor ?? (target.kind === 'new' ? defaultEditorState() : null));
  const [options, setOptions] = useState<PlanEditorOptions | null>(null);
  const [optionsFailure, setOptionsFailure] = useState<unknown>(null);
  const latest = useRef(new LatestOnly());
  const timer = useRef<number | undefined>(undefined);
  const change = usePlanChange();

  // The options for the form as it stands, asked for once the edits paused; a plan opened without a draft
  // takes its form from the first answer.
  useEffect(() => {
    window.clearTimeout(timer.current);
    timer.current = window.setTimeout(async () => {
      const ticket = latest.current.next();
      const answer = await planEditorOptions({
        include_unavailable: true,
        published_plan: planId !== null && headRevision !== null ? { plan_id: planId, revision: headRevision } : null,
        display_name: state?.display_name ? state.display_name : null,
        suggest_free: state?.mode === 'free_first',
        editor: state,
      });
      if (!latest.current.isLatest(ticket)) return;
      if (!answer.ok) {
        setOptionsFailure(answer.failure);
        return;
      }
      setOptionsFailure(null);
      setOptions(answer.value);
      if (state === null) setState(answer.value.authoring?.editor ?? defaultEditorState(entry?.name ?? ''));
    }, state === null ? 0 : optionsDelay);
    return () => window.clearTimeout(timer.current);
  }, [state]);

  useEffect(() => () => {
    latest.current.next();
  }, []);

  const act = (action: EditorAction) => {
    if (state === null) return;
    void change.run(
      () =>
        previewPlanEditor({
          action,
          plan_id: planId,
          draft_id: draftId,
          expected_head_revision: headRevision,
          expected_draft_revision: draftRevision,
          editor: state,
          language: currentLanguage(),
        }),
      'editor',
      () => {
        snapshot.reload();
        if (action === 'delete' || action === 'discard_draft') navigate('/routing');
      },
    );
  };

  if (state === null) {
    return (
      <section id="plan-editor" class="card">
        <p>{t('loading')}</p>
        {optionsFailure !== null ? <FailureView failure={optionsFailure} /> : null}
      </section>
    );
  }
  return (
    <section id="plan-editor" class="card" data-mode={state.mode}>
      <CardHeading text={target.kind === 'new' ? t('routing_new_plan') : t('routing_edit_plan')} />
      <TextField id="plan-name" label={t('routing_plan_name')} value={state.display_name} max={80} change={(value) => setState({ ...state, display_name: value })} />
      <TextField id="plan-purpose" label={t('routing_plan_purpose')} area value={state.purpose} max={500} change={(value) => setState({ ...state, purpose: value })} />
      <TextField
        id="plan-alias"
        label={t('routing_plan_alias')}
        value={state.custom_alias ?? ''}
        max={64}
        change={(value) => {
          const next = { ...state };
          if (value === '') delete next.custom_alias;
          else next.custom_alias = value;
          setState(next);
        }}
      />
      <fieldset id="plan-mode">
        <legend>{t('routing_mode')}</legend>
        {editorModes.map((mode) => (
          <label key={mode}>
            <input type="radio" name="plan-mode" id={`mode-${mode}`} checked={state.mode === mode} onChange={() => setState({ ...state, mode })} />{' '}
            {t(`routing_mode_${mode}`)}
          </label>
        ))}
        <p class="muted">{t(`routing_mode_${state.mode}_help`)}</p>
      </fieldset>
      {state.mode === 'free_first' ? (
        <label>
          <input id="free-fallback" type="checkbox" checked={state.free.primary_fallback}
            onChange={(event) => setState({ ...state, free: { ...state.free, primary_fallback: (event.currentTarget as HTMLInputElement).checked } })} />{' '}
          {t('routing_free_fallback')}
        </label>
      ) : null}
      {state.mode === 'custom_branches' ? (
        <div id="branch-routing">
          <p class="muted">{t('routing_branches_help')}</p>
          {state.branch_routing !== undefined ? <RecordView value={state.branch_routing} /> : null}
        </div>
      ) : null}
      <CandidateLists state={state} options={options} change={setState} />
      {state.mode === 'smart_saving' ? <Judgment state={state} change={setState} /> : null}
      <fieldset id="delegation">
        <legend>{t('routing_delegation')}</legend>
        <label>
          <input id="delegation-enabled" type="checkbox" checked={state.delegation_enabled}
            onChange={(event) => {
              const enabled = (event.currentTarget as HTMLInputElement).checked;
              setState({ ...state, delegation_enabled: enabled, work: enabled ? (state.work ?? { harness: 'codex_cli', protocol: 'responses' }) : state.work });
            }} />{' '}
          {t('routing_delegation_enabled')}
        </label>
        {state.delegation_enabled && state.work ? (
          <div class="worker-plan">
            <label>
              {t('routing_worker')}{' '}
              <select id="worker-harness" value={state.work.harness}
                onChange={(event) => setState({ ...state, work: { protocol: state.work?.protocol ?? 'responses', harness: (event.currentTarget as HTMLSelectElement).value } })}>
                {workerHarnesses.map((harness) => (
                  <option key={harness} value={harness} data-supplied>
                    {harness}
                  </option>
                ))}
              </select>
            </label>{' '}
            <label>
              {t('routing_worker_protocol')}{' '}
              <select id="worker-protocol" value={state.work.protocol}
                onChange={(event) => setState({ ...state, work: { harness: state.work?.harness ?? 'codex_cli', protocol: (event.currentTarget as HTMLSelectElement).value } })}>
                {workerProtocols.map((protocol) => (
                  <option key={protocol} value={protocol} data-supplied>
                    {protocol}
                  </option>
                ))}
              </select>
            </label>
          </div>
        ) : null}
      </fieldset>
      <OptionsView options={options} failure={optionsFailure} />
      <div class="actions" id="editor-actions">
        <button id="editor-publish" type="button" class="primary" disabled={change.state.busy} onClick={() => act('publish')}>
          {t('routing_action_publish')}
        </button>
        <button id="editor-save-draft" type="button" disabled={change.state.busy} onClick={() => act('save_draft')}>
          {t('routing_action_save_draft')}
        </button>
        {planId !== null ? (
          <button id="editor-enable" type="button" disabled={change.state.busy} onClick={() => act('enable')}>
            {t('routing_action_enable')}
          </button>
        ) : null}
        {confirmedActions
          .filter((action) => (action === 'discard_draft' ? entry?.draftId != null || target.kind === 'draft' : planId !== null))
          .map((action) => (
            <PageConfirm
              key={action}
              id={`editor-${action.replace('_', '-')}`}
              label={t(`routing_action_${action}`)}
              question={t(`routing_confirm_${action}`)}
              disabled={change.state.busy}
              confirm={() => act(action)}
            />
          ))}
      </div>
      <ChangeResult state={change.state} field="editor" />
      <ChangeResult state={change.state} field="form" />
    </section>
  );
}
