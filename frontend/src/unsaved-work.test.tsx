// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import type { TextAnswer } from './bridge';
import { call } from './client/call';
import { markChangeSent, newestCall, sendingConfirmed } from './client/in-flight';
import {
  answerLeaveQuestion,
  closeQuestion,
  currentLeaveQuestion,
  hasUnsavedWork,
  leaveThen,
  resetUnsavedWorkForTesting,
  sentWaitLimit,
  useEditsClaim,
  waitForSentChange,
  workNames,
  workWords,
} from './unsaved-work';

const host = document.createElement('div');
let saved: () => void = () => undefined;

function Form({ open, value, name }: { open: boolean; value: string; name?: string }) {
  saved = useEditsClaim(open, { value }, name === undefined ? undefined : { text: 'work_plan', name });
  return null;
}

afterEach(() => {
  render(null, host);
  resetUnsavedWorkForTesting();
  delete window.__NORVANE__;
});

// A command road that holds every answer until the test gives it.
function heldRoad() {
  const held: ((text: TextAnswer) => void)[] = [];
  window.__NORVANE__ = {
    invoke: () => Promise.reject(new Error('unused')),
    emit: () => undefined,
    invokeText: () => new Promise<TextAnswer>((answer) => held.push(answer)),
  };
  return held;
}

const draw = (open: boolean, value: string) => act(() => render(<Form open={open} value={value} />, host));

test('a form holds edits while it is open and differs from what it opened with or last saved', async () => {
  // Typing in a closed form is nothing to keep; opening it is not an edit.
  await draw(false, 'a');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'a');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'ab');
  expect(hasUnsavedWork()).toBe(true);
  // Typed back to what it opened with: unchanged.
  await draw(true, 'a');
  expect(hasUnsavedWork()).toBe(false);
  // Saved, it starts again from what was saved.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(true);
  await act(() => saved());
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abcd');
  expect(hasUnsavedWork()).toBe(true);
  // Typed back to what was saved: unchanged, though it differs from what the form opened with.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'abcd');
  // Closed or gone, it holds nothing, and opened again it starts afresh.
  await draw(false, 'abcd');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'x');
  expect(hasUnsavedWork()).toBe(false);
  await draw(true, 'xy');
  await act(() => render(null, host));
  expect(hasUnsavedWork()).toBe(false);
});

// How a change leaves the page's hands: a yes to the program's question while its command is out, or a
// Save in the page's own step that sends it.
test.each([
  ['the program asks', () => {
    const out = call('save_change');
    markChangeSent(newestCall());
    return out;
  }],
  ['the page asked', () => sendingConfirmed(() => call('save_change'))],
])('a change sent once %s is no unsaved work while it waits, and typing on or a refusal makes it so again', async (_how, send) => {
  const held = heldRoad();
  await draw(true, 'a');
  await draw(true, 'ab');
  const waiting = send();
  expect(hasUnsavedWork()).toBe(false);
  // A move inside the page leaves it waiting; Quit asks first.
  let left = false;
  leaveThen('move', () => {
    left = true;
  });
  expect(left).toBe(true);
  leaveThen('quit', () => undefined);
  expect(currentLeaveQuestion()?.kind).toBe('sent');
  answerLeaveQuestion(false);
  // Typed on while it waits: that is new work.
  await draw(true, 'abc');
  expect(hasUnsavedWork()).toBe(true);
  await draw(true, 'ab');
  expect(hasUnsavedWork()).toBe(false);
  // Refused: the form still differs from what it opened with, and that is unsaved again.
  held[0]!({ ok: false, text: '{"source":"native","code":"REVISION_CONFLICT"}' });
  await waiting;
  expect(hasUnsavedWork()).toBe(true);
});

test('a read under way when nothing was confirmed leaves the edits unsaved', async () => {
  const held = heldRoad();
  await draw(true, 'a');
  await draw(true, 'ab');
  const reading = call('read_something');
  expect(hasUnsavedWork()).toBe(true);
  held[0]!({ ok: true, text: 'null' });
  await reading;
  expect(hasUnsavedWork()).toBe(true);
});

const named = (open: boolean, value: string, name = 'Walk plan') =>
  act(() => render(<Form open={open} value={value} name={name} />, host));

const settle = () => act(() => new Promise<void>((resolve) => setTimeout(resolve, 250)));

// Quit waits for the change sent: once it is answered, the form takes the answer in (saved, it lets go of
// its claim) and Quit goes on; refused, the form still differs, and Quit asks about that by the form's name.
test.each([
  ['answered', { ok: true, text: 'null' }, 1, null],
  ['refused', { ok: false, text: '{"source":"native","code":"REVISION_CONFLICT"}' }, 0, 'unsaved'],
] as const)('Quit while a confirmed change waits names the form, and waiting for it goes on once it is %s', async (_how, answer, quits, asked) => {
  const held = heldRoad();
  await named(true, 'a');
  await named(true, 'ab');
  const waiting = sendingConfirmed(() => call('save_change'));
  let quit = 0;
  leaveThen('quit', () => (quit += 1));
  expect(currentLeaveQuestion()?.kind).toBe('sent');
  expect(workNames(true).names.map(workWords)).toEqual(['the plan Walk plan']);
  waitForSentChange();
  expect(currentLeaveQuestion()?.waiting?.late).toBe(false);
  held[0]!(answer);
  const result = await waiting;
  if (result.ok) await act(() => saved());
  await settle();
  expect(quit).toBe(quits);
  expect(currentLeaveQuestion()?.kind ?? null).toBe(asked);
  if (asked === null) return;
  expect(workNames(false).names.map(workWords)).toEqual(['the plan Walk plan']);
  // Quitting without saving gives the work up and goes on.
  answerLeaveQuestion(true);
  expect(quit).toBe(1);
  expect(hasUnsavedWork()).toBe(false);
});

test('a wait that runs past its limit asks again; quitting anyway goes without the answer', async () => {
  heldRoad();
  await named(true, 'a');
  await named(true, 'ab');
  void sendingConfirmed(() => call('save_change'));
  let quit = 0;
  leaveThen('quit', () => (quit += 1));
  const now = Date.now();
  vi.useFakeTimers({ now, toFake: ['setTimeout', 'clearTimeout', 'Date'] });
  try {
    waitForSentChange();
    vi.advanceTimersByTime(sentWaitLimit - 1);
    expect(currentLeaveQuestion()?.waiting).toEqual({ since: now, late: false });
    vi.advanceTimersByTime(1);
    expect(currentLeaveQuestion()?.waiting).toEqual({ since: now, late: true });
  } finally {
    vi.useRealTimers();
  }
  answerLeaveQuestion(true);
  expect(quit).toBe(1);
  expect(currentLeaveQuestion()).toBeNull();
});

test.each([
  ['en', undefined, 'A form on this page has changes that are not saved yet. They stay in the page while Norvane runs, and are lost when it quits.'],
  ['en', 'Walk plan', 'The changes to the plan Walk plan are not saved yet. They stay in the page while Norvane runs, and are lost when it quits.'],
  ['zh', 'Walk plan', '方案 Walk plan 的更改尚未保存。Norvane 运行期间这些更改会保留在页面中，退出后将会丢失。'],
] as const)('the close button\'s question in %s names the form %s', async (language, name, message) => {
  document.documentElement.lang = language;
  try {
    await act(() => render(<Form open value="a" name={name} />, host));
    expect(closeQuestion()).toBeNull();
    await act(() => render(<Form open value="ab" name={name} />, host));
    expect(closeQuestion()?.message).toBe(message);
  } finally {
    document.documentElement.lang = 'en';
  }
});
