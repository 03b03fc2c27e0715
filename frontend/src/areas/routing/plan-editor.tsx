// The plan editor: the name, purpose and alias, one of four modes with its candidate lists and judgment
// texts, delegation, and the six actions. The daemon's options follow the form 200 ms after the last edit;
// an answer to an older request than the latest is dropped.
import { useEffect, useRef, useState } from 'preact/hooks';

import { formatList, formatNumber } from '../../format';
import {
  type EditorAction,
  type PlanEditorOptions,
  type PlanEditorState,
  planEditorOptions,
  previewPlanEditor,
} from '../../client/routing';
import { CardHeading, FailureView, ReasonText } from '../../components/common';
import { useFocusOnOpen } from '../../components/focus-trap';
import { askingAbout } from '../../confirmations';
import { PageConfirm } from '../../components/page-confirm';
import { navigate } from '../../router';
import { type TextKey, currentLanguage, t, tValue } from '../../texts';
import { useUnsavedClaim } from '../../unsaved-work';
import type { SnapshotState } from '../service';
import { FreeSuggestionsView, RatingsView } from './rating-views';
import { CapabilityPreview } from './capability-preview';
import { ChangeResult, usePlanChange } from './change-result';
import { notePublishedPlan } from './plan-catalog';
import { BranchEditor } from './branch-editor';
import { branchRoutingOf, editorBranchProblems, withBranchMode } from './branch-rules';
import { CandidatePicker, JudgmentFields, TextField } from './editor-fields';
import {
  type CandidateList,
  LatestOnly,
  catalogEntries,
  defaultEditorState,
  emptyLists,
  editorModes,
  lifecycleActions,
  listOf,
  modeLists,
  newDraftId,
  optionsDelay,
  withList,
} from './routing-rules';

// A form's text with every record's members in name order, so that the order of edits does not count.
const formText = (form: PlanEditorState) =>
  JSON.stringify(form, (_, value: unknown) =>
    typeof value === 'object' && value !== null && !Array.isArray(value)
      ? Object.fromEntries(Object.entries(value).sort(([one], [other]) => (one < other ? -1 : one > other ? 1 : 0)))
      : value,
  );

// Whether two forms hold the same choices.
export function sameForm(one: PlanEditorState, other: PlanEditorState): boolean {
  return formText(one) === formText(other);
}

export type EditorTarget = { kind: 'new' } | { kind: 'plan'; id: string } | { kind: 'draft'; id: string };

function Judgment({ state, change }: { state: PlanEditorState; change: (next: PlanEditorState) => void }) {
  return (
    <fieldset id="judgment">
      <legend>{t('routing_judgment')}</legend>
      <p class="muted">{t('routing_judgment_help')}</p>
      <p class="muted" data-judgment-note>{t('routing_judgment_texts_note')}</p>
      <JudgmentFields prefix="" judgment={state.smart.judgment} change={(judgment) => change({ ...state, smart: { ...state.smart, judgment } })}>
        <TextField
          id="complex-keywords"
          label={t('routing_complex_keywords')}
          value={state.smart.complex_keywords.join(', ')}
          max={2000}
          change={(value) => change({ ...state, smart: { ...state.smart, complex_keywords: value.split(',').map((word) => word.trim()).filter((word) => word !== '') } })}
        />
      </JudgmentFields>
    </fieldset>
  );
}

function CandidateLists(props: { state: PlanEditorState; options: PlanEditorOptions | null; empty: CandidateList[]; change: (next: PlanEditorState) => void }) {
  const { state, options, empty, change } = props;
  return (
    <div class="candidate-lists">
      {modeLists(state).map((list: CandidateList) => (
        <CandidatePicker key={list} list={list} legend={t(`routing_list_${list}`)} entries={listOf(state, list)} candidates={options?.candidates ?? []}
          problem={empty.includes(list) ? t('routing_problem_list_empty') : undefined}
          change={(entries) => change(withList(state, list, entries))} />
      ))}
    </div>
  );
}

function OptionsView({ options, failure }: { options: PlanEditorOptions | null; failure: unknown }) {
  if (failure !== null) return <FailureView failure={failure} />;
  if (options === null) return <p class="muted">{t('loading')}</p>;
  const contextWindow = options.context_window?.maximum_tokens;
  const unavailable = options.unavailable_candidates ?? [];
  const modelName = (bindingId: unknown) =>
    [...(options.candidates ?? []), ...unavailable].find((each) => each.binding_id === bindingId)?.display_name ?? t('routing_preview_other_model');
  return (
    <div id="editor-options">
      <p id="context-window">
        {t('routing_context_window')}{' '}
        {contextWindow === undefined || contextWindow === null ? t('routing_not_yet_known') : t('routing_tokens', { tokens: formatNumber(contextWindow) })}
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
                <span data-supplied data-id={entry.binding_id}>{entry.display_name ?? entry.binding_id}</span>
                {t('routing_suggestion_separator')}
                <small>
                  {/* The editor's own advice where it has one, else the reason's general text. */}
                  {tValue('routing_unavailable_reason', entry.reason) !== String(entry.reason) ? (
                    tValue('routing_unavailable_reason', entry.reason)
                  ) : (
                    <ReasonText reason={entry.reason} />
                  )}
                </small>
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {options.free_suggestions !== undefined && options.free_suggestions !== null ? (
        <section id="free-suggestions">
          <h4>{t('routing_options_free_suggestions')}</h4>
          <FreeSuggestionsView value={options.free_suggestions} candidates={[...(options.candidates ?? []), ...(options.unavailable_candidates ?? [])]} />
        </section>
      ) : null}
      {options.ratings !== undefined && options.ratings !== null ? (
        <section id="editor-ratings">
          <h4>{t('routing_options_ratings')}</h4>
          <RatingsView value={options.ratings} candidates={options.candidates ?? []} />
        </section>
      ) : null}
      {(['claude', 'codex', 'dsh'] as const).map((agent) => {
        const preview = options[`${agent}_capabilities`];
        return preview !== undefined && preview !== null ? (
          <div key={agent}>
            <h4>{t(`routing_options_${agent}_capabilities`)}</h4>
            <CapabilityPreview agent={agent} preview={preview} names={modelName} sharedWindow={options.context_window?.maximum_tokens} />
          </div>
        ) : null;
      })}
    </div>
  );
}

// The workers a plan can delegate to, and the protocols they speak to the gateway.
const workerHarnesses = ['codex_cli', 'claude_code', 'qoder_cli', 'pi', 'deepseek_harness', 'opencode'] as const;
const workerProtocols = ['responses', 'messages', 'chat_completions'] as const;

const confirmedActions = ['discard_draft', 'disable', 'delete'] as const;

// The actions the program asks about itself, in the page's words that name the plan: asked once, there.
const programAsked: readonly EditorAction[] = ['discard_draft', 'delete'];

// What each action of the editor does, as the change tracker names it.
const editorChanges = {
  publish: 'tracker_plan_publish',
  save_draft: 'tracker_plan_save_draft',
  enable: 'tracker_plan_enable',
  disable: 'tracker_plan_disable',
  discard_draft: 'tracker_plan_discard_draft',
  delete: 'tracker_plan_delete',
} as const satisfies Record<EditorAction, TextKey>;

export function PlanEditor({ target, snapshot }: { target: EditorTarget; snapshot: SnapshotState }) {
  const entries = snapshot.view.status === 'ready' ? catalogEntries(snapshot.view.value.catalog) : [];
  const entry =
    target.kind === 'plan'
      ? entries.find((each) => each.kind === 'plan' && each.id === target.id)
      : target.kind === 'draft'
        ? entries.find((each) => each.kind === 'draft' && each.id === target.id)
        : undefined;
  const planId = target.kind === 'plan' ? target.id : (entry?.planId ?? null);
  const headRevision = target.kind === 'plan' ? (entry?.revision ?? null) : null;
  const lifecycle = lifecycleActions(target.kind === 'plan' ? (entry?.status ?? null) : null);
  const [draftId] = useState(() => entry?.draftId ?? (target.kind === 'draft' ? target.id : newDraftId()));
  // The desktop compares this with the stored draft of the editor's draft id, whichever way the editor was
  // opened: a plan opened with its draft sends that draft's revision, and so does a plan whose first draft
  // was saved from this editor once the catalogue has it.
  const draftRevision = entry !== undefined && entry.draftId === draftId ? entry.draftRevision : null;
  const [state, setState] = useState<PlanEditorState | null>(() =>
    entry?.editor ? branchRoutingOf(entry.editor) : target.kind === 'new' ? defaultEditorState() : null,
  );
  // The form as last opened or saved: while the form differs from it, leaving the editor asks first.
  const [saved, setSaved] = useState<PlanEditorState | null>(state);
  const releaseUnsavedClaim = useUnsavedClaim(
    state !== null && saved !== null && !sameForm(state, saved),
    '',
    target.kind === 'new' ? { text: 'work_new_plan' } : { text: 'work_plan', name: state?.display_name || entry?.name || '' },
  );
  // Set once the user asked to publish: from then on the rules of a published plan are told as well.
  const [publishAsked, setPublishAsked] = useState(false);
  const [blocked, setBlocked] = useState(false);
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
      if (state === null) {
        const opened = branchRoutingOf(answer.value.authoring?.editor ?? defaultEditorState(entry?.name ?? ''));
        setState(opened);
        setSaved(opened);
      }
    }, state === null ? 0 : optionsDelay);
    return () => window.clearTimeout(timer.current);
  }, [state]);

  useEffect(() => () => {
    latest.current.next();
  }, []);

  const problems = state === null ? [] : editorBranchProblems(state, publishAsked ? 'publish' : 'draft');
  // Once publishing was asked for, each empty list of the mode is named at its place and before sending.
  const empty = state === null || !publishAsked ? [] : emptyLists(state);

  const act = (action: EditorAction) => {
    if (state === null) return;
    if (action === 'publish') setPublishAsked(true);
    // The branches are checked here first: the desktop refuses a form that breaks these rules without
    // saying where, and the fields can.
    if (
      editorBranchProblems(state, action === 'publish' ? 'publish' : 'draft').length > 0 ||
      (action === 'publish' && emptyLists(state).length > 0)
    ) {
      setBlocked(true);
      change.clear();
      return;
    }
    setBlocked(false);
    const sent = state;
    const preview = () =>
      previewPlanEditor({
        action,
        plan_id: planId,
        draft_id: draftId,
        expected_head_revision: headRevision,
        expected_draft_revision: draftRevision,
        editor: state,
        language: currentLanguage(),
      });
    const question = programAsked.includes(action)
      ? {
          question: t(`routing_confirm_${action as 'discard_draft' | 'delete'}`),
          // The plan as the list names it: the one the change removes from, whatever the form now says.
          name: entry?.name || state.display_name,
          confirm: t(`routing_confirm_label_${action as 'discard_draft' | 'delete'}`),
          destructive: true,
        }
      : null;
    void change.run(
      () => (question === null ? preview() : askingAbout(question, preview)),
      'editor',
      { text: editorChanges[action], name: state.display_name || entry?.name || '' },
      (result) => {
        // What was sent is what the daemon keeps now; a deleted plan or draft leaves nothing to lose.
        if (result === 'tracking') setSaved(sent);
        snapshot.reload();
        // A new plan, once published, is a plan of the list: its editor closes there, and the list says
        // so. Left open, a second Publish would make a second plan.
        const created = action === 'publish' && planId === null && result === 'tracking';
        if (created) notePublishedPlan({ name: sent.display_name, before: entries.filter((each) => each.kind === 'plan').map((each) => each.id) });
        if (action === 'delete' || action === 'discard_draft' || created) {
          releaseUnsavedClaim();
          navigate('/routing');
        }
      },
    );
  };
  // Opened, the form takes the keyboard at its first field, once it has loaded.
  const form = useRef<HTMLElement>(null);
  useFocusOnOpen(form, state !== null);

  if (state === null) {
    return (
      <section id="plan-editor" class="card">
        <p>{t('loading')}</p>
        {optionsFailure !== null ? <FailureView failure={optionsFailure} /> : null}
      </section>
    );
  }
  return (
    <section id="plan-editor" class="card" data-mode={state.mode} ref={form}>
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
            <input type="radio" name="plan-mode" id={`mode-${mode}`} checked={state.mode === mode} onChange={() => setState(mode === 'custom_branches' ? withBranchMode(state) : { ...state, mode })} />{' '}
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
        <BranchEditor state={state} candidates={options?.candidates ?? []} problems={problems} change={setState} />
      ) : problems.length > 0 ? (
        <p class="failure" id="hidden-branch-problems">{t('routing_problem_hidden_branches')}</p>
      ) : null}
      <CandidateLists state={state} options={options} empty={empty} change={setState} />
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
                    {t(`routing_harness_${harness}`)}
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
                    {t(`routing_protocol_${protocol}`)}
                  </option>
                ))}
              </select>
            </label>
          </div>
        ) : null}
      </fieldset>
      <OptionsView options={options} failure={optionsFailure} />
      <div class="actions" id="editor-actions">
        <button id="editor-cancel" type="button" onClick={() => navigate('/routing')}>
          {t('cancel')}
        </button>
        <button id="editor-publish" type="button" class="primary" disabled={change.state.busy} onClick={() => act('publish')}>
          {t('routing_action_publish')}
        </button>
        <button id="editor-save-draft" type="button" disabled={change.state.busy} onClick={() => act('save_draft')}>
          {t('routing_action_save_draft')}
        </button>
        {planId !== null && lifecycle.includes('enable') ? (
          <button id="editor-enable" type="button" disabled={change.state.busy} onClick={() => act('enable')}>
            {t('routing_action_enable')}
          </button>
        ) : null}
        {confirmedActions
          .filter((action) =>
            action === 'discard_draft'
              ? entry?.draftId != null || target.kind === 'draft'
              : planId !== null && (action !== 'disable' || lifecycle.includes('disable')))
          .map((action) =>
            programAsked.includes(action) ? (
              <button key={action} id={`editor-${action.replace('_', '-')}`} type="button" class="danger" disabled={change.state.busy} onClick={() => act(action)}>
                {t(`routing_action_${action}`)}
              </button>
            ) : (
            <PageConfirm
              key={action}
              id={`editor-${action.replace('_', '-')}`}
              label={t(`routing_action_${action}`)}
              question={t(`routing_confirm_${action}`)}
              confirmLabel={t(`routing_confirm_label_${action}`)}
              destructive={action !== 'disable'}
              disabled={change.state.busy}
              confirm={() => act(action)}
            />
            ),
          )}
      </div>
      {blocked && empty.length > 0 ? (
        <p class="failure" id="editor-empty-lists">
          {t('routing_problem_lists_empty', { lists: formatList(empty.map((list) => t(`routing_list_${list}`))) })}
        </p>
      ) : null}
      {blocked && problems.length > 0 ? (
        <p class="failure" id="editor-problems">{t('routing_problems_block')}</p>
      ) : null}
      <ChangeResult state={change.state} field="editor" />
      <ChangeResult state={change.state} field="form" />
    </section>
  );
}
