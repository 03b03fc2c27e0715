// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import type { SnapshotState } from '../service';
import { ConfirmationDialog } from '../../components/confirmation-dialog';
import { sentChangeUnderWay } from '../../client/in-flight';
import { PlanEditor } from './plan-editor';
import { defaultEditorState, optionsDelay } from './routing-rules';
import { currentLeaveQuestion, answerLeaveQuestion, hasUnsavedWork, resetUnsavedWorkForTesting } from '../../unsaved-work';
import { navigate } from '../../router';

let editorRoad: ScriptedBridge | null = null;
let editorHost: HTMLElement;

const editorSnapshot: SnapshotState = { view: { status: 'ready', value: { catalog: { plans: [], drafts: [] } } }, busy: false,
  reload: () => undefined };

beforeEach(() => {
  vi.useFakeTimers();
  editorHost = document.createElement('div');
  document.body.append(editorHost);
});

afterEach(() => {
  resetUnsavedWorkForTesting();
  render(null, editorHost);
  editorHost.remove();
  editorRoad?.remove();
  vi.useRealTimers();
});

const typeName = async (text: string) => {
  const field = editorHost.querySelector<HTMLInputElement>('#plan-name');
  if (field === null) throw new Error('no name field');
  field.value = text;
  await act(() => {
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
};

test('options are asked 200 ms after the last edit, and an older answer than the latest is dropped', async () => {
  // The first answer is slow: it arrives after the second one and must not replace it.
  const delays = [700, 10];
  editorRoad = installScriptedBridge((command, args) => {
    if (command !== 'plan_editor_options') return answered(null);
    const name = JSON.parse(args).input.display_name as string;
    const delay = delays.shift() ?? 10;
    return new Promise((resolve) =>
      setTimeout(() => resolve(answered({ suggested_alias: `alias-for-${name}`, candidates: [] })), delay));
  });
  await act(() => render(<PlanEditor target={{ kind: 'new' }} snapshot={editorSnapshot} />, editorHost));
  await typeName('S');
  await act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay / 2);
  });
  await typeName('Sa');
  await act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay / 2);
  });
  await typeName('Saver');
  // Edits closer together than the delay ask nothing yet.
  expect(editorRoad.calls.filter((entry) => entry.command === 'plan_editor_options')).toHaveLength(0);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay + 5);
  });
  expect(editorRoad.calls.filter((entry) => entry.command === 'plan_editor_options')).toHaveLength(1);
  await typeName('Saver plan');
  await act(async () => {
    await vi.advanceTimersByTimeAsync(1000);
  });
  const asked = editorRoad.calls.filter((entry) => entry.command === 'plan_editor_options');
  expect(asked.map((entry) => JSON.parse(entry.args).input.display_name)).toEqual(['Saver', 'Saver plan']);
  expect(editorHost.querySelector('#editor-options code')?.textContent).toBe('alias-for-Saver plan');
});

const editorCandidates = [
  { binding_id: 'atlas', display_name: 'Atlas 7', routable: true },
  { binding_id: 'breeze', display_name: 'Breeze', routable: true },
];

const openNewEditor = async () => {
  editorRoad = installScriptedBridge((command) =>
    answered(command === 'plan_editor_options' ? { candidates: editorCandidates } : { state: 'submitted', operation: null }));
  await act(() => render(<PlanEditor target={{ kind: 'new' }} snapshot={editorSnapshot} />, editorHost));
  await act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay + 5);
  });
};

const pressIn = (selector: string) =>
  act(() => {
    const element = editorHost.querySelector<HTMLElement>(selector);
    if (element === null) throw new Error(`nothing at ${selector}`);
    element.click();
  });

const listed = (list: string) =>
  [...editorHost.querySelectorAll(`.candidate-list[data-list="${list}"] li`)].map((entry) => entry.getAttribute('data-binding'));

test('each mode keeps its models while the user switches modes, and switching back shows them again', async () => {
  await openNewEditor();
  await pressIn('.candidate-list[data-list="candidates"] .candidate-add[data-binding="atlas"]');
  await pressIn('#mode-smart_saving');
  expect(listed('economy')).toEqual([]);
  await pressIn('.candidate-list[data-list="economy"] .candidate-add[data-binding="breeze"]');
  await pressIn('.candidate-list[data-list="primary"] .candidate-add[data-binding="atlas"]');
  await pressIn('#mode-free_first');
  await pressIn('.candidate-list[data-list="free"] .candidate-add[data-binding="breeze"]');
  await pressIn('#mode-custom_branches');
  await pressIn('#mode-fixed_model');
  expect(listed('candidates')).toEqual(['atlas']);
  await pressIn('#mode-smart_saving');
  expect([listed('economy'), listed('primary')]).toEqual([['breeze'], ['atlas']]);
  await pressIn('#mode-free_first');
  expect(listed('free')).toEqual(['breeze']);
});

test('leaving an edited form asks first; staying keeps the form, and a saved form leaves without a word', async () => {
  window.history.replaceState(null, '', '/routing/new');
  await openNewEditor();
  // An untouched form is left at once.
  expect(hasUnsavedWork()).toBe(false);
  await typeName('Saver');
  expect(hasUnsavedWork()).toBe(true);

  await act(() => navigate('/home'));
  expect(currentLeaveQuestion()?.leaving).toBe('move');
  expect(window.location.pathname).toBe('/routing/new');
  await act(() => answerLeaveQuestion(false));
  expect(window.location.pathname).toBe('/routing/new');
  expect(editorHost.querySelector<HTMLInputElement>('#plan-name')?.value).toBe('Saver');

  // Cancel goes back to the catalogue through the same question.
  await pressIn('#editor-cancel');
  expect(currentLeaveQuestion()?.leaving).toBe('move');
  await act(() => answerLeaveQuestion(true));
  expect(window.location.pathname).toBe('/routing');
  expect(hasUnsavedWork()).toBe(false);
});

test('a draft saved is no longer unsaved work, and typing the old value back counts as unchanged', async () => {
  await openNewEditor();
  await typeName('Saver');
  await pressIn('#editor-save-draft');
  await act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay + 5);
  });
  expect(editorRoad?.calls.some((entry) => entry.command === 'preview_plan_editor')).toBe(true);
  expect(hasUnsavedWork()).toBe(false);
  await typeName('Saver 2');
  expect(hasUnsavedWork()).toBe(true);
  await typeName('Saver');
  expect(hasUnsavedWork()).toBe(false);
});

const headPlan = { agent_plan_id: 'plan-main', desired: { display_name: 'Main' }, head: { head_revision: 4, status: 'enabled' } };
const catalogSnapshot = (catalog: unknown): SnapshotState => ({ view: { status: 'ready', value: { catalog } as never }, busy: false,
  reload: () => undefined });
const sentEditor = () =>
  (editorRoad?.calls ?? []).filter((entry) => entry.command === 'preview_plan_editor').map((entry) => {
    const input = JSON.parse(entry.args).input;
    return [input.draft_id, input.expected_head_revision, input.expected_draft_revision];
  });
const settle = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(optionsDelay + 5);
  });
const editorAnswers = () => {
  editorRoad = installScriptedBridge((command) =>
    answered(command === 'plan_editor_options' ? { candidates: editorCandidates } : { state: 'submitted', operation: null }));
};

const withModel = (name: string) => ({ ...defaultEditorState(name), candidates: [{ binding_id: 'atlas' }] });

// A plan is published only with a model in each of its mode's lists: an empty one is named at its place and
// in the sentence under the buttons before anything is sent, while a draft may still keep it empty.
test.each<[string, string, string[], string]>([
  ['en', 'smart_saving', ['economy'], 'To publish, add at least one model to: Primary models.'],
  ['zh', 'smart_saving', ['economy'], '发布前请在以下列表中至少添加一个模型：主力模型。'],
  ['en', 'fixed_model', [], 'To publish, add at least one model to: Models.'],
])('in %s a %s plan with an empty list is not sent to publish', async (language, mode, filled, sentence) => {
  document.documentElement.lang = language;
  await openNewEditor();
  await pressIn(`#mode-${mode}`);
  for (const list of filled) await pressIn(`.candidate-list[data-list="${list}"] .candidate-add[data-binding="atlas"]`);
  await pressIn('#editor-publish');
  await settle();
  expect(sentEditor()).toEqual([]);
  expect(editorHost.querySelector('#editor-empty-lists')?.textContent).toBe(sentence);
  const marked = [...editorHost.querySelectorAll('.candidate-list [data-problem="list_empty"]')].map((line) =>
    line.closest('.candidate-list')?.getAttribute('data-list'));
  expect(marked).toEqual(mode === 'smart_saving' ? ['primary'] : ['candidates']);
  await pressIn('#editor-save-draft');
  await settle();
  expect(sentEditor()).toHaveLength(1);
  document.documentElement.lang = 'en';
});

test.each<[string, { kind: 'plan' | 'draft'; id: string }, unknown, unknown[]]>([
  ['a plan opened with its draft', { kind: 'plan', id: 'plan-main' },
    { plans: [headPlan], drafts: [{ draft_id: 'draft-main', revision: 3, plan_id: 'plan-main', editor: withModel('Main') }] },
    ['draft-main', 4, 3]],
  ['the draft of a plan not published yet', { kind: 'draft', id: 'draft-new' },
    { plans: [], drafts: [{ draft_id: 'draft-new', revision: 2, editor: withModel('New') }] },
    ['draft-new', null, 2]],
])('%s sends the revisions the catalogue holds for it', async (_, target, catalog, expected) => {
  editorAnswers();
  await act(() => render(<PlanEditor target={target} snapshot={catalogSnapshot(catalog)} />, editorHost));
  await pressIn('#editor-save-draft');
  await settle();
  await pressIn('#editor-publish');
  await settle();
  expect(sentEditor()).toEqual([expected, expected]);
});

test('a plan whose first draft was saved from the editor sends that draft\'s revision afterwards', async () => {
  editorAnswers();
  await act(() => render(<PlanEditor target={{ kind: 'plan', id: 'plan-main' }} snapshot={catalogSnapshot({ plans: [headPlan], drafts: [] })} />, editorHost));
  await settle();
  await pressIn('#editor-save-draft');
  await settle();
  const [[draftId, head, draft]] = sentEditor() as [[string, unknown, unknown]];
  expect([head, draft]).toEqual([4, null]);
  // The catalogue now holds the draft just saved under the editor's draft id.
  const saved = { plans: [headPlan], drafts: [{ draft_id: draftId, revision: 1, plan_id: 'plan-main', editor: defaultEditorState('Main') }] };
  await act(() => render(<PlanEditor target={{ kind: 'plan', id: 'plan-main' }} snapshot={catalogSnapshot(saved)} />, editorHost));
  await pressIn('#editor-save-draft');
  await settle();
  expect(sentEditor()[1]).toEqual([draftId, 4, 1]);
});

test.each<[string | undefined, string[]]>([
  ['enabled', ['#editor-disable']],
  ['disabled', ['#editor-enable']],
  [undefined, ['#editor-enable', '#editor-disable']],
])('a plan %s is offered only the lifecycle change that applies', async (status, offered) => {
  editorAnswers();
  const plan = { ...headPlan, head: { head_revision: 4, status } };
  const catalog = { plans: [plan], drafts: [{ draft_id: 'draft-main', revision: 1, plan_id: 'plan-main', editor: defaultEditorState('Main') }] };
  await act(() => render(<PlanEditor target={{ kind: 'plan', id: 'plan-main' }} snapshot={catalogSnapshot(catalog)} />, editorHost));
  expect(['#editor-enable', '#editor-disable'].filter((selector) => editorHost.querySelector(selector) !== null)).toEqual(offered);
});

// Deleting a plan is asked once: the program's own question, in the page's words that name the plan, with
// a red button; the page asks nothing before it, and says nothing of a save while that question is open.
test('deleting a plan is asked once, by the program, naming the plan, in red', async () => {
  const request = {
    schema: 'norvane.web-confirmation/v1',
    confirmation_id: 'confirmation/' + '0b'.repeat(32),
    title: 'Norvane · Confirm change',
    message: 'This will delete this route.',
    confirm_label: 'Confirm',
    cancel_label: 'Cancel',
  };
  let asking = false;
  let answer: (value: unknown) => void = () => undefined;
  editorRoad = installScriptedBridge((command) => {
    if (command === 'plan_editor_options') return answered({ candidates: editorCandidates });
    if (command === 'web_confirmation_snapshot') return answered(asking ? request : null);
    if (command === 'resolve_web_confirmation') {
      asking = false;
      answer({ state: 'submitted', operation: null });
      return answered(null);
    }
    asking = true;
    return new Promise((resolve) => (answer = (value) => resolve(answered(value))));
  });
  const dialogHost = document.createElement('div');
  document.body.append(dialogHost);
  await act(() => render(<ConfirmationDialog />, dialogHost));
  await act(() => render(<PlanEditor target={{ kind: 'plan', id: 'plan-main' }} snapshot={catalogSnapshot({ plans: [headPlan], drafts: [] })} />, editorHost));
  await settle();
  expect(editorHost.querySelector('#editor-delete')?.className).toBe('danger');
  await pressIn('#editor-delete');
  // No step of the page's own: the command went at once.
  expect(editorHost.querySelector('#editor-delete-confirm')).toBeNull();
  expect(editorRoad.calls.filter((entry) => entry.command === 'preview_plan_editor')).toHaveLength(1);
  await act(async () => {
    await vi.advanceTimersByTimeAsync(800);
  });
  expect(dialogHost.querySelector('#confirmation-message')?.textContent).toBe(
    'Delete the plan Main? Agents that use it stop working until they get another model.',
  );
  expect(dialogHost.querySelector('#confirmation-message [data-supplied]')?.textContent).toBe('Main');
  expect(dialogHost.querySelector('#confirmation-confirm')?.className).toBe('danger');
  expect(dialogHost.querySelector('#confirmation-confirm')?.textContent).toBe('Delete plan');
  expect(sentChangeUnderWay()).toBe(false);
  await act(() => dialogHost.querySelector<HTMLButtonElement>('#confirmation-confirm')?.click());
  await settle();
  expect(editorRoad.calls.filter((entry) => entry.command === 'preview_plan_editor')).toHaveLength(1);
  render(null, dialogHost);
  dialogHost.remove();
});
