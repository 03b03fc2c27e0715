// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeEach, describe, expect, test } from 'vitest';

import { parseJson, writeJson } from '../../client/json';
import { eventually } from '../../testing/eventually';
import { resetUnsavedWorkForTesting } from '../../unsaved-work';
import { SourceDetailPage } from './source-detail';

// A source whose keys the daemon reads only at the revision it holds now, as it refuses a stale read.
let revision = 5;
let keyIds: string[] = [];

function detailSource() {
  return {
    source_id: 'src-alpha',
    revision,
    display_name: 'Alpha API',
    state: 'ready',
    models: [],
    keys: keyIds.map((id, ordinal) => ({ key_id: id, generation: 1, fingerprint_hint: '', ordinal, enabled: true, model_statuses: [] })),
    actions: ['edit', 'add_key'],
  };
}

function answerFor(command: string, args: Record<string, unknown>): { ok: boolean; text: string } | null {
  switch (command) {
    case 'compute_management_snapshot':
      return { ok: true, text: writeJson({ schema: 's', revisions: { target: revision }, sources: [detailSource()] }) };
    case 'compute_key_masks': {
      const query = args['query'] as { expected_source_revision: number };
      if (query.expected_source_revision !== revision) return { ok: false, text: writeJson({ code: 'REVISION_CONFLICT', retryable: false }) };
      const masks = keyIds.map((id) => ({ key_id: id, generation: 1, masked_key: `sk-…${id.slice(-1)}0e0` }));
      return { ok: true, text: writeJson({ source_id: 'src-alpha', source_revision: revision, keys: masks }) };
    }
    case 'preview_compute_save':
      return { ok: true, text: writeJson({ spec: { command_id: 'compute.save' }, accept_digest: 'sha256:a', expected_revisions: { target: revision }, changes: [] }) };
    case 'apply_compute_save':
      keyIds = keyIds.filter((id) => id !== 'key-2');
      revision += 1;
      return { ok: true, text: writeJson({ result: {}, operation: { operation_id: 'op-1' } }) };
    case 'get_compute_save_result':
      return { ok: true, text: writeJson({ disposition: 'saved', source_id: 'src-alpha', saved_revision: revision }) };
    default:
      // What the keys do not need (budgets, defaults, network) stays unanswered.
      return null;
  }
}

beforeEach(() => {
  revision = 5;
  keyIds = ['key-1', 'key-2', 'key-3'];
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, text?: string) => {
      const answer = answerFor(command, parseJson(text ?? '{}') as Record<string, unknown>);
      return answer ?? new Promise<never>(() => undefined);
    },
  };
});

afterEach(() => {
  render(null, document.body);
  delete window.__NORVANE__;
  resetUnsavedWorkForTesting();
});

function listed(selector: string) {
  return [...document.querySelectorAll(selector)].map((row) => row.textContent?.replace(/\s+/g, ' ').trim());
}

describe('a saved source\'s page', () => {
  test('lists the keys left after one is removed, read at the source\'s new revision, and can remove another', async () => {
    render(<SourceDetailPage sourceId="src-alpha" />, document.body);
    await eventually(() => expect(document.querySelectorAll('#source-keys .key-list li')).toHaveLength(3));
    // The removal is asked once, by the program: the row's button sends it with no question of the page's own.
    document.querySelector<HTMLButtonElement>('.key-list li[data-key="key-2"] [data-action="remove-key"]')?.click();
    await eventually(() => expect(revision).toBe(6));
    expect(document.querySelector('#source-keys .removal-question, #source-keys [data-action="apply-save"]')).toBeNull();
    await eventually(() => expect(document.querySelectorAll('#source-keys .key-list li[data-key]')).toHaveLength(2));
    expect(listed('#source-keys .key-list li code')).toEqual(['sk-…10e0', 'sk-…30e0']);
    expect(listed('#source-key-state [data-key-state] code')).toEqual(['sk-…10e0', 'sk-…30e0']);
    expect(document.querySelector('#source-keys [role="alert"], #source-keys .failure')).toBeNull();

    // The section starts over on the new revision: another key's removal is previewed and sent afresh.
    document.querySelector<HTMLButtonElement>('.key-list li[data-key="key-3"] [data-action="remove-key"]')?.click();
    await eventually(() => expect(revision).toBe(7));
  });
});
