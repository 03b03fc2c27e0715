// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import type { SnapshotState } from '../service';
import { PlanEditor } from './plan-editor';
import { optionsDelay } from './routing-rules';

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
