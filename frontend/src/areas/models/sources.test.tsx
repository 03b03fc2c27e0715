// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import type { ComputeSource } from '../../client/models';
import { eventually } from '../../testing/eventually';
import type { AreaProps } from '../area-props';
import { resetUnsavedWorkForTesting } from '../../unsaved-work';
import { noticeForSources } from './changes';
import { SourcesPage } from './sources';

function listSource(id: string, name: string): ComputeSource {
  return { source_id: id, revision: 3, display_name: name, state: 'ready', models: [], keys: [], actions: ['disable', 'delete'] } as ComputeSource;
}

const atlas = listSource('src-atlas', 'Atlas work');
const beacon = listSource('src-beacon', 'Beacon lab');

// The list the next read answers with, and the reads still waiting for their answer.
let listed: ComputeSource[] = [];
let held: (() => void)[] = [];
let holding = false;
let refusing = false;

beforeEach(() => {
  listed = [atlas, beacon];
  held = [];
  holding = false;
  refusing = false;
  window.history.replaceState(null, '', '/models/sources');
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, text?: string) => {
      parseJson(text ?? '{}');
      const answers: Record<string, unknown> = {
        compute_management_snapshot: { schema: 's', revisions: { target: 4 }, sources: listed },
        preview_compute_save: { spec: { command_id: 'compute.save' }, accept_digest: 'sha256:a', expected_revisions: { target: 4 }, changes: [] },
        apply_compute_save: { result: {}, operation: { operation_id: 'op-1' } },
        get_compute_save_result: { disposition: 'saved', source_id: 'src-beacon', saved_revision: 4 },
      };
      // What the list does not need (the proxy section's read) stays unanswered.
      if (!(command in answers)) return new Promise<never>(() => undefined);
      const refused = command === 'compute_management_snapshot' && refusing;
      const answer = refused ? { ok: false, text: writeJson({ code: 'REVISION_CONFLICT', retryable: false }) } : { ok: true, text: writeJson(answers[command]) };
      if (command === 'compute_management_snapshot' && holding) return new Promise((resolve) => held.push(() => resolve(answer)));
      return answer;
    },
  };
});

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
  resetUnsavedWorkForTesting();
  window.history.replaceState(null, '', '/');
});

function sourceCard(id: string) {
  return document.querySelector<HTMLElement>(`[data-source="${id}"]`);
}

function click(selector: string) {
  const element = document.querySelector<HTMLButtonElement>(selector);
  if (element === null) throw new Error(`no ${selector}`);
  element.click();
}

describe('the sources list', () => {
  test('keeps its cards in place while it reads the list again, so the page keeps where the user was', async () => {
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    const card = await eventually(() => {
      const found = sourceCard('src-beacon');
      if (found === null) throw new Error('not listed yet');
      return found;
    });
    holding = true;
    click('[data-action="refresh-sources"]');
    await eventually(() => expect(held.length).toBe(1));
    expect(sourceCard('src-beacon')).toBe(card);
    expect(document.querySelector('#sources')?.textContent).not.toContain('Loading');
    held.forEach((answer) => answer());
    await eventually(() => expect(held.length).toBe(1));
    expect(sourceCard('src-beacon')).toBe(card);
  });

  test("opens a source's page for its models' removal with the models ready to be ticked", async () => {
    const models = [{ model_ref: 'm-1', display_name: 'Atlas 7', upstream_model_id: 'atlas-7' }];
    listed = [{ ...atlas, models, actions: ['remove_models'] } as ComputeSource, beacon];
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    await eventually(() => click('[data-source="src-atlas"] [data-action="remove_models"]'));
    await eventually(() => expect(document.querySelector('#source-overview [data-remove="m-1"]')).not.toBeNull());
    expect(window.location.pathname).toBe('/models/sources/src-atlas');
    expect(document.querySelector('#source-overview [data-action="remove-models"]')).toBeNull();
  });

  test('shows that it reads again where its read had failed', async () => {
    refusing = true;
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    await eventually(() => expect(document.querySelector('#sources .failure')).not.toBeNull());
    refusing = false;
    holding = true;
    click('[data-action="refresh-sources"]');
    await eventually(() => expect(held.length).toBe(1));
    expect(document.querySelector('#sources .failure')).toBeNull();
    expect(document.querySelector('#sources')?.textContent).toContain('Loading');
    held.forEach((answer) => answer());
    await eventually(() => expect(sourceCard('src-beacon')).not.toBeNull());
  });

  test('starts a card over on its source\'s new revision, so its next change is previewed afresh', async () => {
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    await eventually(() => click('[data-source="src-beacon"] [data-action="disable"]'));
    await eventually(() => expect(document.querySelector('[data-source="src-beacon"] [data-action="apply-save"]')).not.toBeNull());
    listed = [atlas, { ...beacon, revision: 4, state: 'disabled', actions: ['enable', 'delete'] } as ComputeSource];
    click('[data-source="src-beacon"] [data-action="apply-save"]');
    await eventually(() => expect(sourceCard('src-beacon')?.dataset['state']).toBe('disabled'));
    click('[data-source="src-beacon"] [data-action="enable"]');
    await eventually(() => expect(document.querySelector('[data-source="src-beacon"] [data-action="apply-save"]')).not.toBeNull());
  });

  test('keeps the note of a saved source that the list does not show yet', async () => {
    noticeForSources({ name: 'Team Atlas', sourceId: 'src-new' });
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    await eventually(() => expect(sourceCard('src-beacon')).not.toBeNull());
    expect(document.querySelector('#sources-saved')?.textContent).toContain('Team Atlas');
  });

  test.each([
    ['the source it names is gone', () => click('[data-action="refresh-sources"]'), [beacon]],
    [
      'another change is made',
      async () => {
        click('[data-source="src-beacon"] [data-action="disable"]');
        await eventually(() => click('[data-action="apply-save"]'));
      },
      [atlas, beacon],
    ],
  ])('drops the note of a saved source once %s', async (_case, act, after) => {
    noticeForSources({ name: 'Atlas work', sourceId: 'src-atlas' });
    render(<SourcesPage {...({} as AreaProps)} />, document.body);
    await eventually(() => expect(document.querySelector('#sources-saved')?.textContent).toContain('Atlas work'));
    await eventually(() => expect(sourceCard('src-beacon')).not.toBeNull());
    listed = after as ComputeSource[];
    await act();
    await eventually(() => expect(document.querySelector('#sources-saved')).toBeNull());
    expect(sourceCard('src-beacon')).not.toBeNull();
  });
});
