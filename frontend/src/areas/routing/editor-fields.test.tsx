// @vitest-environment happy-dom
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import type { CandidateSelection, PlanCandidate } from '../../client/routing';
import { CandidatePicker } from './editor-fields';

afterEach(() => render(null, document.body));

const candidates: PlanCandidate[] = ['atlas', 'breeze', 'orion'].map((id) => ({ binding_id: id, display_name: id, routable: true }));

function Picker({ start }: { start: string[] }) {
  const [entries, setEntries] = useState<CandidateSelection[]>(start.map((binding_id) => ({ binding_id })));
  return <CandidatePicker list="candidates" legend="Models" entries={entries} candidates={candidates} change={setEntries} />;
}

// A button pressed with the keyboard leaves the list with the model it added or removed; focus goes on to the
// next button of its kind (the one before it when it was the last), else to that model's other button.
test.each<[string, string[], string, string]>([
  ['adding the first of three', [], '.candidate-add[data-binding="atlas"]', '.candidate-add[data-binding="breeze"]'],
  ['adding the last one offered', ['atlas'], '.candidate-add[data-binding="orion"]', '.candidate-add[data-binding="breeze"]'],
  ['adding the only one offered', ['atlas', 'breeze'], '.candidate-add[data-binding="orion"]', 'li[data-binding="orion"] .candidate-remove'],
  ['removing the first of two', ['atlas', 'breeze'], 'li[data-binding="atlas"] .candidate-remove', 'li[data-binding="breeze"] .candidate-remove'],
  ['removing the only one', ['atlas'], 'li[data-binding="atlas"] .candidate-remove', '.candidate-add[data-binding="atlas"]'],
])('%s hands focus on', async (_case, start, pressed, focused) => {
  await act(() => render(<Picker start={start} />, document.body));
  const button = document.querySelector<HTMLButtonElement>(pressed);
  button?.focus();
  await act(() => button?.click());
  expect(document.activeElement).toBe(document.querySelector(focused));
});

// A press that comes before the list's last drawing has run its effects (a busy page) still hands focus on.
test('a press right after a drawing still hands focus on', async () => {
  await act(() => render(<Picker start={[]} />, document.body));
  render(<Picker start={[]} />, document.body);
  const button = document.querySelector<HTMLButtonElement>('.candidate-add[data-binding="atlas"]');
  button?.focus();
  await act(() => button?.click());
  expect(document.activeElement).toBe(document.querySelector('.candidate-add[data-binding="breeze"]'));
});
