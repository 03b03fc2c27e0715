// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, describe, expect, test, vi } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import { applyComputeSave, previewComputeSave } from '../../client/models';
import { eventually } from '../../testing/eventually';
import { SaveFlow } from './save-flow';
import { type RateTexts, budgetEditOf, priceActionOf } from './source-money';

const flowPreview = {
  spec: { command_id: 'compute.save' },
  accept_digest: 'sha256:a',
  expected_revisions: { target: 3 },
  changes: [{ resource_kind: 'compute_key', resource_id: 'key-1', action: 'delete' }],
};

type FlowReply = { ok: boolean; body: unknown };

let flowSent: { command: string; args: Record<string, unknown> }[] = [];

function flowBridge(replies: Record<string, FlowReply[]>) {
  flowSent = [];
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, text?: string) => {
      flowSent.push({ command, args: parseJson(text ?? '{}') as Record<string, unknown> });
      const queue = replies[command] ?? [];
      const reply = queue.length > 1 ? queue.shift() : queue[0];
      return { ok: reply?.ok ?? true, text: writeJson(reply?.body ?? null) };
    },
  };
}

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
});

function flowOpen() {
  const done = vi.fn();
  render(
    <SaveFlow
      change={{ text: 'tracker_source_save', name: 'Alpha API' }}
      makePreview={() => previewComputeSave({} as never)}
      apply={applyComputeSave}
      onDone={done}
      onCancel={() => undefined}
    />,
    document.body,
  );
  return done;
}

const flowStep = () => document.querySelector('.save-flow')?.getAttribute('data-step');

describe('a compute save', () => {
  test.each([
    ['accepted: the result is read by its operation', { ok: true, body: { result: {}, operation: { operation_id: 'op-9' } } }, 'saved', null],
    ['the user said no in the program’s question: nothing is shown', { ok: false, body: { source: 'native', code: 'MODEL_SAVE_CANCELLED' } }, 'preview', null],
    ['refused with a code: its text', { ok: false, body: { source: 'native', code: 'TRUSTED_AUTHORITY_BUSY' } }, 'failed', 'TRUSTED_AUTHORITY_BUSY'],
    [
      'the answer was lost after sending: a look-up is offered',
      { ok: false, body: { source: 'transport', failure: { code: 'deadline', submission: 'may_have_reached_server' } } },
      'unknown',
      'deadline',
    ],
  ])('%s', async (_case, applied, step, code) => {
    flowBridge({
      preview_compute_save: [{ ok: true, body: flowPreview }],
      apply_compute_save: [applied],
      get_compute_save_result: [{ ok: true, body: { disposition: 'saved' } }],
    });
    flowOpen();
    await eventually(() => expect(flowStep()).toBe('preview'));
    document.querySelector<HTMLButtonElement>('[data-action="apply-save"]')?.click();
    await eventually(() => expect(flowStep()).toBe(step));
    expect(document.querySelector('.failure')?.getAttribute('data-code') ?? null).toBe(code);
    const lookUps = flowSent.filter((entry) => entry.command === 'get_compute_save_result');
    if (step === 'saved') expect(lookUps[0]?.args).toEqual({ operation: { operation_id: 'op-9' }, idempotencyKey: null });
    else expect(lookUps).toEqual([]);
  });

  test('a lost answer is looked up by the key it was sent under, never sent again', async () => {
    flowBridge({
      preview_compute_save: [{ ok: true, body: flowPreview }],
      apply_compute_save: [{ ok: false, body: { source: 'transport', failure: { code: 'deadline', submission: 'may_have_reached_server' } } }],
      get_compute_save_result: [{ ok: true, body: { disposition: 'saved', saved_revision: 4 } }],
    });
    const done = flowOpen();
    await eventually(() => expect(flowStep()).toBe('preview'));
    document.querySelector<HTMLButtonElement>('[data-action="apply-save"]')?.click();
    await eventually(() => expect(flowStep()).toBe('unknown'));
    document.querySelector<HTMLButtonElement>('[data-action="look-up-save"]')?.click();
    await eventually(() => expect(flowStep()).toBe('saved'));
    const key = (flowSent.find((entry) => entry.command === 'apply_compute_save')?.args['request'] as { idempotency_key: string }).idempotency_key;
    expect(flowSent.filter((entry) => entry.command === 'apply_compute_save')).toHaveLength(1);
    expect(flowSent.at(-1)).toEqual({ command: 'get_compute_save_result', args: { operation: null, idempotencyKey: key } });
    expect(done).toHaveBeenCalledOnce();
  });

  test('a source’s deletion asks in its own words, with a destructive button named for it, and Escape cancels it', async () => {
    flowBridge({ preview_compute_save: [{ ok: true, body: flowPreview }] });
    const cancel = vi.fn();
    render(
      <SaveFlow
        change={{ text: 'tracker_source_delete', name: 'Alpha API' }}
        removal={{ question: 'models_delete_question', confirm: 'models_delete_confirm' }}
        makePreview={() => previewComputeSave({} as never)}
        apply={applyComputeSave}
        onDone={() => undefined}
        onCancel={cancel}
      />,
      document.body,
    );
    await eventually(() => expect(flowStep()).toBe('preview'));
    expect(document.querySelector('.removal-question')?.textContent).toBe('Delete source Alpha API? This cannot be undone.');
    expect(document.querySelector('.save-changes')).toBeNull();
    const apply = document.querySelector<HTMLButtonElement>('[data-action="apply-save"]');
    expect([apply?.textContent, apply?.className]).toEqual(['Delete source', 'danger']);
    await eventually(() => expect((document.activeElement as HTMLElement | null)?.getAttribute('data-action')).toBe('cancel-save'));
    document.activeElement?.dispatchEvent(new KeyboardEvent('keydown', { key: 'Escape', bubbles: true }));
    expect(cancel).toHaveBeenCalledOnce();
    expect(flowSent.map((entry) => entry.command)).toEqual(['preview_compute_save']);
  });

  test('a stale preview is made again and shown', async () => {
    flowBridge({
      preview_compute_save: [{ ok: true, body: flowPreview }],
      apply_compute_save: [{ ok: false, body: { source: 'backend', envelope: { error: { code: 'CHANGE_PREVIEW_STALE', retryable: true } } } }],
    });
    flowOpen();
    await eventually(() => expect(flowStep()).toBe('preview'));
    document.querySelector<HTMLButtonElement>('[data-action="apply-save"]')?.click();
    await eventually(() => expect(flowSent.filter((entry) => entry.command === 'preview_compute_save')).toHaveLength(2));
    await eventually(() => expect(flowStep()).toBe('preview'));
  });
});

describe('price editor', () => {
  const rates = (change: Partial<RateTexts>): RateTexts => ({ input_uncached: '1.25', output: '10', cache_read: '', cache_write: '', ...change });
  test.each([
    [{}, { action: { kind: 'set', input_uncached: '1.25', output: '10' } }],
    [{ cache_read: '0.125' }, { action: { kind: 'set', input_uncached: '1.25', output: '10', cache_read: '0.125' } }],
    [{ input_uncached: '' }, { problem: 'input_uncached' }],
    [{ output: '1,5' }, { problem: 'output' }],
    [{ cache_write: '0.0000001' }, { problem: 'cache_write' }],
  ])('%j gives %j', (change, expected) => {
    expect(priceActionOf(rates(change))).toEqual(expected);
  });
});

describe('key budget assignment', () => {
  const form = { currency: 'EUR', amount: '5', renews: false, period: 'monthly', mode: 'reset', anchor: '', timezone: '', cap: '' } as const;
  const team = { definition: { budget_id: 'budget-team', revision: 4, display_name: 'Team', policy: { currency: 'USD', amount_micros: 1, renewal: null } } };
  test.each([
    ['unlimited', null, '', { edit: { key: { kind: 'saved', key_id: 'key-a' }, assignment: { intent: 'unlimited' } } }],
    ['share', team, '', { edit: { key: { kind: 'saved', key_id: 'key-a' }, assignment: { intent: 'share', budget_id: 'budget-team', expected_revision: 4 } } }],
    ['share', null, '', { problem: 'budget' }],
    ['configure', null, ' ', { problem: 'name' }],
    [
      'configure',
      null,
      'Trial',
      {
        edit: {
          key: { kind: 'saved', key_id: 'key-a' },
          assignment: {
            intent: 'configure',
            budget_id: null,
            expected_revision: 0,
            display_name: 'Trial',
            policy: { currency: 'EUR', amount_micros: 5000000, renewal: null },
            initial_remaining_micros: null,
          },
        },
      },
    ],
  ] as const)('%s with %j named %j', (assignment, shared, name, expected) => {
    expect(budgetEditOf('key-a', assignment, shared as never, name, { ...form })).toEqual(expected);
  });
});

test('the plans a save affects are named as the catalogue names them', async () => {
  const { PlanNamesShown } = await import('../../names');
  flowBridge({ preview_compute_save: [{ ok: true, body: { ...flowPreview, affected_plan_refs: ['plan-main', 'plan-gone'] } }] });
  render(
    <PlanNamesShown.Provider value={new Map([['plan-main', 'Main']])}>
      <SaveFlow
        change={{ text: 'tracker_source_save', name: 'Alpha API' }}
        makePreview={() => previewComputeSave({} as never)}
        apply={applyComputeSave}
        onDone={() => undefined}
        onCancel={() => undefined}
      />
    </PlanNamesShown.Provider>,
    document.body,
  );
  await eventually(() => expect(document.querySelector('.affected-plans span')?.textContent).toBe('Main and plan-gone'));
});

test("a preview names a source's keys by their mask and the source by its name, the ids kept for the fold", async () => {
  const { sourceResourceNames } = await import('./save-flow');
  const source = {
    source_id: 'src-alpha',
    display_name: 'Alpha API',
    keys: [
      { key_id: 'key-1', fingerprint_hint: '', ordinal: 0 },
      { key_id: 'key-2', fingerprint_hint: '…a1b2', ordinal: 1 },
      { key_id: 'key-3', fingerprint_hint: '', ordinal: 2 },
    ],
  };
  flowBridge({
    preview_compute_save: [
      {
        ok: true,
        body: {
          ...flowPreview,
          changes: [
            { resource_kind: 'compute_source', resource_id: 'src-alpha', action: 'update' },
            { resource_kind: 'compute_key', resource_id: 'key-1', action: 'delete' },
            { resource_kind: 'compute_key', resource_id: 'key-2', action: 'update' },
            { resource_kind: 'compute_key', resource_id: 'key-3', action: 'update' },
            { resource_kind: 'compute_key', resource_id: 'key-9', action: 'create' },
          ],
        },
      },
    ],
  });
  render(
    <SaveFlow
      change={{ text: 'tracker_source_keys', name: 'Alpha API' }}
      names={sourceResourceNames(source, [{ key_id: 'key-1', masked_key: 'sk-…9f3c' }])}
      makePreview={() => previewComputeSave({} as never)}
      apply={applyComputeSave}
      onDone={() => undefined}
      onCancel={() => undefined}
    />,
    document.body,
  );
  await eventually(() => expect(document.querySelectorAll('.save-changes li')).toHaveLength(5));
  const shown = [...document.querySelectorAll('.save-changes li [data-supplied]')].map((node) => [node.textContent, node.getAttribute('data-id')]);
  expect(document.querySelector('.save-preview [title]')).toBeNull();
  expect(shown).toEqual([
    ['Changes the source Alpha API', 'src-alpha'],
    ['Removes the key sk-…9f3c', 'key-1'],
    ['Changes the key …a1b2', 'key-2'],
    ['Changes the key Key 3', 'key-3'],
  ]);
  // A key the page has no name for yet reads as "a key"; its id waits, closed, in the Details fold.
  const added = document.querySelectorAll('.save-changes li')[4] as HTMLElement;
  const fold = added.querySelector('details.details-fold') as HTMLDetailsElement;
  expect(fold.open).toBe(false);
  expect(fold.textContent).toContain('key-9');
  expect(added.textContent?.replace(fold.textContent ?? '', '').trim()).toBe('Adds a key');
});

test('a preview with words from its form says them, and keeps the records it touches under Details', async () => {
  flowBridge({ preview_compute_save: [{ ok: true, body: { ...flowPreview, changes: [{ resource_kind: 'compute_source', resource_id: 'src-office', action: 'update' }] } }] });
  render(
    <SaveFlow
      change={{ text: 'tracker_source_enable', name: 'Office gateway' }}
      names={new Map([['compute_source/src-office', 'Office gateway']])}
      words={['Turns on Office gateway']}
      makePreview={() => previewComputeSave({} as never)}
      apply={applyComputeSave}
      onDone={() => undefined}
      onCancel={() => undefined}
    />,
    document.body,
  );
  await eventually(() => expect(document.querySelector('.save-changes[data-words]')?.textContent).toBe('Turns on Office gateway'));
  const records = document.querySelector('.save-preview details.save-records') as HTMLDetailsElement;
  expect(records.open).toBe(false);
  expect(records.querySelector('.save-changes li')?.textContent).toBe('Changes the source Office gateway');
});
