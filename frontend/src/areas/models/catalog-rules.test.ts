import { describe, expect, test } from 'vitest';

import { LosslessNumber, parseJson, writeJson } from '../../client/json';
import type { ConnectionPoint, DecisionServiceView, FeedRemovalPreview } from '../../client/models-catalog';
import {
  addRemovalPage,
  attemptOutcome,
  directoryListing,
  directoryRetryDelays,
  directoryStale,
  discardReason,
  hermesTarget,
  listedPoints,
  newModels,
  nextRevision,
  removalOffered,
  secretRefused,
  serviceIdValid,
  testStillApplies,
  tokenLimit,
} from './catalog-rules';
import { keyTravelsInClear } from './rules';

describe('the directory listing', () => {
  test.each([
    ['', null],
    ['   ', null],
    ['  atlas ', 'atlas'],
    ['x'.repeat(300), 'x'.repeat(256)],
  ])('the search %j is sent as %j, 50 per page', (typed, sent) => {
    expect(directoryListing('price', typed, 'c2')).toEqual({ kind: 'price', search: sent, page_size: 50, cursor: 'c2' });
  });

  test.each([
    [{ source: 'native', code: 'METADATA_SNAPSHOT_STALE' }, true, []],
    ['cursor_stale', true, []],
    [{ source: 'backend', envelope: { error: { code: 'application.error.snapshot_Stale' } } }, true, []],
    [{ source: 'backend', envelope: { error: { code: 'CHANGE_PREVIEW_STALE' } } }, true, [40, 80]],
    [{ source: 'backend', envelope: { error: { code: 'application.error.change_preview_stale' } } }, true, [40, 80]],
    [{ source: 'backend', envelope: { error: { code: 'NOT_FOUND' } } }, false, []],
    [{ source: 'transport', failure: { code: 'deadline', submission: 'not_sent' } }, false, []],
    ['command list_model_metadata not found', false, []],
  ])('%j: stale %s, retried after %j', (failure, stale, delays) => {
    expect(directoryStale(failure)).toBe(stale);
    expect(directoryRetryDelays(failure)).toEqual(delays);
  });
});

describe('the scan', () => {
  test.each([
    ['', null],
    ['  ', null],
    [' /home/me/.hermes ', { kind: 'hermes', config_root: '/home/me/.hermes' }],
    ['.hermes', 'invalid'],
    ['~/.hermes', 'invalid'],
  ])('the folder %j gives the target %j', (typed, target) => {
    expect(hermesTarget(typed)).toEqual(target);
  });

  test('only points naming a catalogue option or a provider are listed', () => {
    const point = (ref: string, option: string | null, provider: string | null) =>
      ({ connection_ref: ref, connection_option_id: option, native_provider_id: provider }) as ConnectionPoint;
    const listed = listedPoints([point('a', 'opt', null), point('b', null, null), point('c', null, 'atlas')]);
    expect(listed.map((entry) => entry.connection_ref)).toEqual(['a', 'c']);
  });
});

describe('the feed', () => {
  test.each([
    ['ok', 'success'],
    ['not_modified', 'success'],
    ['already_current', 'success'],
    ['not_published', 'success'],
    ['network', 'failed'],
    ['older_sequence', 'failed'],
    ['timeout', 'incomplete'],
    ['', 'incomplete'],
  ])('an attempt "%s" is a %s', (result, outcome) => {
    expect(attemptOutcome(result)).toBe(outcome);
  });

  test.each([
    ['feed_state_invalid', 'feed_state_invalid'],
    ['feed_activation_requires_restart', 'feed_activation_requires_restart'],
    ['disk_full', 'other'],
    [undefined, 'other'],
  ])('a discard reason %j is told as %j', (reason, told) => {
    expect(discardReason(reason)).toBe(told);
  });

  test('the new models are the first six announcements', () => {
    const featured = Array.from({ length: 8 }, (_, index) => ({ id: `a${index}` }));
    expect(newModels(featured).map((entry) => entry.id)).toEqual(['a0', 'a1', 'a2', 'a3', 'a4', 'a5']);
    expect(newModels(undefined)).toEqual([]);
  });

  const page = (digest: string, next: string | null, complete = true) =>
    ({ digest, next_cursor: next, complete, impact: [] }) as unknown as FeedRemovalPreview;

  test.each([
    ['one complete page', [page('d1', null)], 1, false, true],
    ['a page still to come', [page('d1', 'c2')], 1, false, false],
    ['two pages of one preview', [page('d1', 'c2'), page('d1', null)], 2, false, true],
    ['an incomplete last page', [page('d1', 'c2'), page('d1', null, false)], 2, false, false],
    ['a new digest on the second page', [page('d1', 'c2'), page('d2', 'c9')], 1, true, false],
  ])('%s: %i page(s) held, restarted %s, removal offered %s', (_name, pages, held, restarted, offered) => {
    const review = pages.reduce<ReturnType<typeof addRemovalPage> | null>((current, next) => addRemovalPage(current, next), null);
    expect(review?.pages.length).toBe(held);
    expect(review?.restarted).toBe(restarted);
    expect(removalOffered(review)).toBe(offered);
  });
});

describe('decision services', () => {
  test.each([
    ['https://judge.example/v1', false],
    ['http://judge.example/v1', true],
    ['http://10.0.0.5:8080/decide', true],
    ['http://localhost:9000/decide', false],
    ['http://app.localhost/decide', false],
    ['http://127.0.0.1:9000', false],
    ['http://127.1.2.3', false],
    ['http://[::1]:9000', false],
    ['not an address', false],
  ])('a secret for %s needs the plain-text warning: %s', (endpoint, warned) => {
    expect(keyTravelsInClear(endpoint)).toBe(warned);
  });

  test.each([
    ['', null],
    ['8192', 8192],
    [' 4294967295 ', 4294967295],
    ['4294967296', 'invalid'],
    ['0', 'invalid'],
    ['012', 'invalid'],
    ['1.5', 'invalid'],
    ['-3', 'invalid'],
  ])('the limit %j reads as %j', (typed, limit) => {
    expect(tokenLimit(typed)).toEqual(limit);
  });

  test('a replacement raises the revision by one, exactly above 2^53, and is written as a number', () => {
    const record = parseJson('{"revision":18446744073709551614}') as { revision: LosslessNumber };
    expect(nextRevision(record.revision)).toBe('18446744073709551615');
    expect(nextRevision(4)).toBe('5');
    expect(writeJson({ revision: new LosslessNumber(nextRevision(record.revision)) })).toBe('{"revision":18446744073709551615}');
  });

  test.each([
    ['key', 'v3', false],
    ['  key  ', 'v2', false],
    ['   ', 'v3', true],
    ['   ', 'v1', false],
    ['', 'v1', true],
    ['line\nbreak', 'v1', true],
    ['carriage\rreturn', 'v3', true],
  ] as const)('the key %j for a %s service is refused: %s', (secret, version, refused) => {
    expect(secretRefused(secret, version)).toBe(refused);
  });

  test.each([
    ['judge', true],
    ['team/judge:v2_1.0', true],
    ['x'.repeat(128), true],
    ['x'.repeat(129), false],
    ['', false],
    ['a..b', false],
    ['a//b', false],
    ['with space', false],
    ['评审', false],
  ])('the identifier %j is valid: %s', (id, valid) => {
    expect(serviceIdValid(id)).toBe(valid);
  });

  const view = { configuration_digest: 'sha256:c1', credential_state_revision: 'sha256:k1' } as DecisionServiceView;
  test.each([
    ['sha256:c1', 'sha256:k1', true],
    ['sha256:c2', 'sha256:k1', false],
    ['sha256:c1', null, false],
  ])('a test of %s with %s still applies: %s', (configuration, credential, applies) => {
    const check = {
      schema: 's',
      outcome: 'passed',
      failure_code: null,
      duration_millis: 1,
      tested_configuration_digest: configuration,
      tested_credential_state_revision: credential,
    };
    expect(testStillApplies(view, check)).toBe(applies);
  });
});
