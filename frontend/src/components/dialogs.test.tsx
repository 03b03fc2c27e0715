// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { askingAbout, askingToRemove } from '../confirmations';
import { eventually } from '../testing/eventually';
import { ConfirmationDialog } from './confirmation-dialog';
import { PageConfirm } from './page-confirm';
import { type ScriptedBridge, answered, installScriptedBridge } from './scripted-bridge';

const request = {
  schema: 'norvane.web-confirmation/v1',
  confirmation_id: `confirmation/${'a'.repeat(64)}`,
  title: 'Norvane · Clear this session',
  message: 'This removes the session.',
  confirm_label: 'Clear session',
  cancel_label: 'Cancel',
};

let road: ScriptedBridge | null = null;
let host: HTMLElement;
let opener: HTMLButtonElement;

beforeEach(() => {
  vi.useFakeTimers();
  opener = document.createElement('button');
  opener.id = 'page-action';
  host = document.createElement('div');
  document.body.append(opener, host);
  opener.focus();
});

afterEach(() => {
  render(null, host);
  host.remove();
  opener.remove();
  road?.remove();
  road = null;
  vi.useRealTimers();
});

const settle = () =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(0);
  });

const press = (key: string, shiftKey = false) =>
  act(() => {
    (document.activeElement ?? document.body).dispatchEvent(new KeyboardEvent('keydown', { key, shiftKey, bubbles: true, cancelable: true }));
  });

const focusedId = () => (document.activeElement as HTMLElement | null)?.id;

// The program asks once; its answer is kept.
function programAsks(): { answers: boolean[] } {
  const state = { answers: [] as boolean[], asked: false };
  road = installScriptedBridge((command, args) => {
    if (command === 'web_confirmation_snapshot') {
      if (state.asked) return answered(null);
      state.asked = true;
      return answered(request);
    }
    if (command === 'resolve_web_confirmation') {
      state.answers.push(JSON.parse(args).input.accepted);
      return answered(null);
    }
    return answered(null);
  });
  return state;
}

test('the program’s question takes focus on its cancel button, keeps it on Tab and Shift+Tab, and gives it back', async () => {
  programAsks();
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  expect(host.querySelector('#confirmation')).not.toBeNull();
  expect(focusedId()).toBe('confirmation-cancel');

  // Tab past the last control comes back to the first, Shift+Tab before the first goes to the last.
  host.querySelector<HTMLButtonElement>('#confirmation-confirm')?.focus();
  await press('Tab');
  expect(focusedId()).toBe('confirmation-close');
  await press('Tab', true);
  expect(focusedId()).toBe('confirmation-confirm');
  // Focus that left the dialog (a click on the backdrop) comes back into it on the next Tab.
  opener.focus();
  await press('Tab');
  expect(host.querySelector('#confirmation')?.contains(document.activeElement)).toBe(true);

  await act(() => host.querySelector<HTMLButtonElement>('#confirmation-confirm')?.click());
  await settle();
  expect(host.querySelector('#confirmation')).toBeNull();
  expect(focusedId()).toBe('page-action');
});

test('Escape declines the program’s question as its cancel button does', async () => {
  const program = programAsks();
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  await press('Escape');
  await settle();
  expect(program.answers).toEqual([false]);
  expect(host.querySelector('#confirmation')).toBeNull();
  expect(focusedId()).toBe('page-action');
});

test('a question asked while a removal is under way has a destructive confirm button', async () => {
  programAsks();
  let finish: (value: null) => void = () => undefined;
  const removal = askingToRemove(() => new Promise<null>((resolve) => (finish = resolve)));
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  expect(host.querySelector('#confirmation-confirm')?.className).toBe('danger');
  expect(host.querySelector('#confirmation')?.getAttribute('data-destructive')).toBe('true');
  finish(null);
  await removal;
});

// A command that told what the program will ask: the page's words in front, the program's under Details,
// and the button named as the page names it; the answer still goes to the program.
test.each([
  ['a key removal', { question: 'Remove key sk-…77e0 from this source?', confirm: 'Remove key', destructive: true }, 'Remove key', 'danger'],
  ['a live check', { question: 'Run a live check of Codex?' }, 'Clear session', 'primary'],
])('%s is asked in the page’s words, the program’s message under Details', async (_name, question, button, style) => {
  const state = programAsks();
  let finish: (value: null) => void = () => undefined;
  const asked = askingAbout(question, () => new Promise<null>((resolve) => (finish = resolve)));
  await act(() => render(<ConfirmationDialog />, host));
  await eventually(() => expect(host.querySelector('#confirmation-confirm')).not.toBeNull());
  expect(host.querySelector('#confirmation-message')?.textContent).toBe(question.question);
  expect(host.querySelector('#confirmation-message')?.hasAttribute('data-supplied')).toBe(false);
  const program = host.querySelector('#confirmation-program-message');
  expect(program?.closest('details[data-details]')).not.toBeNull();
  expect(program?.textContent).toBe(request.message);
  const confirm = host.querySelector<HTMLButtonElement>('#confirmation-confirm');
  expect(confirm?.textContent).toBe(button);
  expect(confirm?.className).toBe(style);
  await act(() => confirm?.click());
  await eventually(() => expect(state.answers).toEqual([true]));
  finish(null);
  await asked;
});

test('a question the page was not told of is shown in the program’s words alone', async () => {
  programAsks();
  await act(() => render(<ConfirmationDialog />, host));
  await eventually(() => expect(host.querySelector('#confirmation-confirm')).not.toBeNull());
  expect(host.querySelector('#confirmation-message')?.textContent).toBe(request.message);
  expect(host.querySelector('#confirmation details')).toBeNull();
});

test.each<[string, boolean]>([
  ['a plain confirm step starts on its confirm button', false],
  ['a destructive confirm step starts on Cancel', true],
])('%s, cancels on Escape and gives focus back to its action', async (_name, destructive) => {
  const confirm = vi.fn();
  await act(() =>
    render(
      <PageConfirm id="delete-source" label="Delete source…" question="Delete source Alpha API?" confirmLabel="Delete source" destructive={destructive} confirm={confirm} />,
      host,
    ),
  );
  host.querySelector<HTMLButtonElement>('#delete-source')?.focus();
  await act(() => host.querySelector<HTMLButtonElement>('#delete-source')?.click());
  await settle();
  expect(focusedId()).toBe(destructive ? 'delete-source-cancel' : 'delete-source-confirm');
  expect(host.querySelector('#delete-source-confirm')?.className).toBe(destructive ? 'danger' : 'primary');

  await press('Tab');
  await press('Tab');
  expect(host.querySelector('[data-confirm]')?.contains(document.activeElement)).toBe(true);

  await press('Escape');
  await settle();
  expect(host.querySelector('[data-confirm]')).toBeNull();
  expect(confirm).not.toHaveBeenCalled();
  await eventually(() => expect(focusedId()).toBe('delete-source'));
});

// The action that opened the program's question is busy while it asks: disabled until its command ends,
// or drawn anew by then. Focus waits on the control beside it and goes back to it once it can take focus.
test.each<[string, (card: HTMLElement) => HTMLButtonElement, boolean?]>([
  ['an action disabled while the program asks', () => {
    opener.disabled = true;
    return opener;
  }],
  // Disabled while its command runs, it has lost focus before the question comes.
  ['an action disabled before the program asks', () => {
    opener.disabled = true;
    opener.blur();
    return opener;
  }, true],
  ['an action drawn anew once its command ends', (card) => {
    opener.remove();
    const again = document.createElement('button');
    again.id = 'page-action';
    again.disabled = true;
    card.prepend(again);
    return again;
  }],
])('%s gets focus back after Escape, and meanwhile the control beside it holds it', async (_name, busy, early = false) => {
  programAsks();
  const card = document.createElement('section');
  const beside = document.createElement('button');
  beside.id = 'beside';
  card.append(opener, beside);
  document.body.append(card);
  opener.focus();
  const busyEarly = early ? busy(card) : null;
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  expect(focusedId()).toBe('confirmation-cancel');
  const action = busyEarly ?? busy(card);

  await press('Escape');
  await settle();
  expect(host.querySelector('#confirmation')).toBeNull();
  await eventually(() => expect(focusedId()).toBe('beside'));
  action.disabled = false;
  await eventually(() => expect(document.activeElement).toBe(action));
  card.remove();
});

test('focus the user moved meanwhile is left where it is', async () => {
  programAsks();
  const card = document.createElement('section');
  const elsewhere = document.createElement('input');
  elsewhere.id = 'elsewhere';
  card.append(opener);
  document.body.append(card, elsewhere);
  opener.focus();
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  opener.disabled = true;
  await press('Escape');
  await settle();
  elsewhere.focus();
  // Nothing is to happen. The page watches for the action to be enabled again; a watcher of the same change
  // made after the page's is told of it after the page's, so once it has been the page has had its chance.
  const seen = new Promise<void>((resolve) => {
    const watcher = new MutationObserver(() => {
      watcher.disconnect();
      resolve();
    });
    watcher.observe(document.body, { subtree: true, attributes: true, attributeFilter: ['disabled'] });
  });
  opener.disabled = false;
  await seen;
  await settle();
  expect(focusedId()).toBe('elsewhere');
  card.remove();
  elsewhere.remove();
});

test('Tab in a question marks it as moved by the keyboard, so that its focused control shows a ring', async () => {
  programAsks();
  await act(() => render(<ConfirmationDialog />, host));
  await settle();
  expect(host.querySelector('#confirmation')?.hasAttribute('data-keyboard')).toBe(false);
  await press('Tab');
  expect(host.querySelector('#confirmation')?.hasAttribute('data-keyboard')).toBe(true);
});
