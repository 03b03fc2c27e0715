// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge } from '../../components/scripted-bridge';
import type { SnapshotState } from '../service';
import { PlanCatalog } from './plan-catalog';

let catalogRoad: ScriptedBridge | null = null;
const catalogHost = document.createElement('div');

afterEach(() => {
  render(null, catalogHost);
  catalogRoad?.remove();
});

test('a plan named like markup is shown as its text, also in the name it can get back', async () => {
  const name = '<img src=x onerror=alert(1)>';
  catalogRoad = installScriptedBridge(() => answered({ agents: [], complete: true }));
  const snapshot: SnapshotState = {
    busy: false,
    reload: () => undefined,
    view: {
      status: 'ready',
      value: {
        catalog: { plans: [{ agent_plan_id: 'plan-a', desired: { display_name: name }, head: { head_revision: 4 } } as never] },
        restore_names: [{ plan_id: 'plan-a', previous_name: `${name} 1` }],
      },
    },
  };
  document.body.append(catalogHost);
  await act(() => render(<PlanCatalog snapshot={snapshot} />, catalogHost));
  expect(catalogHost.querySelector('.plan-name')?.textContent).toBe(name);
  expect(catalogHost.querySelector('.plan-restore')?.textContent).toContain(`${name} 1`);
  expect(catalogHost.querySelector('img')).toBeNull();
  catalogHost.remove();
});

test('a plan is offered no earlier name that is the name it has now', async () => {
  catalogRoad = installScriptedBridge(() => answered({ agents: [], complete: true }));
  const snapshot: SnapshotState = {
    busy: false,
    reload: () => undefined,
    view: {
      status: 'ready',
      value: {
        catalog: { plans: [{ agent_plan_id: 'plan-a', desired: { display_name: 'Main coding' }, head: { head_revision: 4 } } as never] },
        restore_names: [{ plan_id: 'plan-a', previous_name: 'Main coding' }],
      },
    },
  };
  await act(() => render(<PlanCatalog snapshot={snapshot} />, catalogHost));
  expect(catalogHost.querySelector('.plan-name')?.textContent).toBe('Main coding');
  expect(catalogHost.querySelector('.plan-restore')).toBeNull();
});

test('the rename field is labelled, and Cancel closes it with the name as it was', async () => {
  catalogRoad = installScriptedBridge(() => answered({ agents: [], complete: true }));
  const snapshot: SnapshotState = {
    busy: false,
    reload: () => undefined,
    view: { status: 'ready', value: { catalog: { plans: [{ agent_plan_id: 'plan-a', desired: { display_name: 'Main' }, head: { head_revision: 4 } } as never] } } },
  };
  document.body.append(catalogHost);
  await act(() => render(<PlanCatalog snapshot={snapshot} />, catalogHost));
  await act(() => catalogHost.querySelector<HTMLButtonElement>('.plan-rename')?.click());
  const field = catalogHost.querySelector<HTMLInputElement>('.rename-input');
  expect(field?.closest('label')?.textContent).toContain('New name');
  if (field === null) throw new Error('no rename field');
  field.value = 'Daily';
  await act(() => {
    field.dispatchEvent(new Event('input', { bubbles: true }));
  });
  await act(() => catalogHost.querySelector<HTMLButtonElement>('.rename-cancel')?.click());
  expect(catalogHost.querySelector('.rename-form')).toBeNull();
  await act(() => catalogHost.querySelector<HTMLButtonElement>('.plan-rename')?.click());
  expect(catalogHost.querySelector<HTMLInputElement>('.rename-input')?.value).toBe('Main');
  expect(catalogRoad.calls.some((entry) => entry.command === 'preview_rename')).toBe(false);
  catalogHost.remove();
});

test.each<[string, string | undefined, boolean, string]>([
  ['enabled', 'enabled', false, 'Enabled, revision 4'],
  ['disabled', 'disabled', false, 'Disabled, revision 4'],
  ['disabled with a draft', 'disabled', true, 'Disabled, revision 4 · has unpublished changes'],
  ['of a state not known', undefined, false, 'Published, revision 4'],
])('a plan %s says so in words', async (_, status, withDraft, words) => {
  catalogRoad = installScriptedBridge(() => answered({ agents: [], complete: true }));
  const plan = { agent_plan_id: 'plan-a', desired: { display_name: 'Main' }, head: { head_revision: 4, status } };
  const drafts = withDraft ? [{ draft_id: 'draft-a', revision: 1, plan_id: 'plan-a', editor: { display_name: 'Main' } }] : [];
  const snapshot: SnapshotState = { busy: false, reload: () => undefined, view: { status: 'ready', value: { catalog: { plans: [plan], drafts } as never } } };
  await act(() => render(<PlanCatalog snapshot={snapshot} />, catalogHost));
  expect(catalogHost.querySelector('.plan-heading small')?.textContent).toBe(words);
});
