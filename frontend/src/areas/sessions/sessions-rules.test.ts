// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';

import { observationRead, readRequest, requestListQuery } from '../../client/sessions';
import { answered, installScriptedBridge, refused } from '../../components/scripted-bridge';

import { parseJson } from '../../client/json';
import { deletionResult, nextCursor, onceEach, replyRows, sessionRows, timelineWatermark, transcriptRoot, watermarkStale } from './sessions-rules';

test.each<[string, string, string[], string | null]>([
  ['items with a cursor', '{"items":[{"session_id":"s1"},{"session_id":"s2"}],"next_cursor":"c2"}', ['s1', 's2'], 'c2'],
  ['the last page', '{"items":[{"session_id":"s1"}],"next_cursor":null}', ['s1'], null],
  ['a bare list, the same session twice', '[{"id":"s1"},{"id":"s1"},{"title":"no id"}]', ['s1'], null],
  ['sessions under their own key', '{"sessions":[{"session_id":"s3","title":"<img src=x>"}]}', ['s3'], null],
  ['no rows at all', '{"items":[],"next_cursor":null}', [], null],
  ['something else', '"text"', [], null],
])('%s', (_name, reply, ids, cursor) => {
  const data = parseJson(reply);
  expect(sessionRows(data).map((row) => row.id)).toEqual(ids);
  // Read without the look for a session listed twice, and looked through after: the same rows.
  const once = onceEach(replyRows(data));
  expect(once.rows.map((row) => row.id)).toEqual(ids);
  expect([...once.ids]).toEqual(ids);
  expect(nextCursor(data)).toBe(cursor);
});

// Each part of a row is the first of its members that is a text not empty, whatever member the reply uses.
test.each<[string, string, Record<string, string | number | null>]>([
  ['the usual members', '{"session_id":"s1","title":"One","agent_id":"a","plan_id":"p","native_model":"m","outcome":"failed","started_at_ms":7}',
    { id: 's1', title: 'One', agent: 'a', plan: 'p', model: 'm', outcome: 'failed', when: 7 }],
  ['empty members passed over', '{"session_id":"","id":"s2","title":"","summary":"Two","agent_id":"","agent_kind":"k","native_model":"","model_alias":"alias","state":"running"}',
    { id: 's2', title: 'Two', agent: 'k', plan: null, model: 'alias', outcome: 'running', when: null }],
  ['numbers as their digits', '{"id":42,"native_model":7,"created_at_ms":"9"}',
    { id: '42', title: null, agent: null, plan: null, model: '7', outcome: null, when: 9 }],
])('a row read from %s', (_name, item, parts) => {
  const [row] = sessionRows(parseJson(`{"items":[${item}]}`));
  const { id, title, agent, plan, model, outcome, when } = row!;
  expect({ id, title, agent, plan, model, outcome, when }).toEqual(parts);
});

// A session is known by its start, as Home lists it, and by a later time only when it names no start.
test.each<[string, string, number | null]>([
  ['started and active later', '{"session_id":"s","started_at_ms":1000,"last_activity_ms":601000}', 1000],
  ['only its last activity', '{"session_id":"s","last_activity_ms":601000}', 601000],
  ['no time at all', '{"session_id":"s"}', null],
  // An empty start is passed over; a start given as digits, or as 0, is still the one read.
  ['an empty start', '{"session_id":"s","started_at_ms":"","created_at_ms":5000}', 5000],
  ['a start as digits', '{"session_id":"s","started_at_ms":"2000","created_at_ms":5000}', 2000],
  ['a start of 0', '{"session_id":"s","started_at_ms":0,"created_at_ms":5000}', null],
  ['a lossless start', '{"session_id":"s","started_at_ms":18446744073709551615}', 18446744073709551615],
])('the time of a session %s', (_name, item, when) => {
  expect(sessionRows(parseJson(`[${item}]`))[0]?.when).toBe(when);
});

test.each<[string, string | null, string | null, boolean]>([
  ['a reply with its watermark', '{"entries":[],"watermark":"w2"}', null, false],
  ['a reply that says the watermark is stale', '{"watermark_stale":true}', null, true],
  ['a stale-watermark failure', 'null', 'ROUTING_TIMELINE_WATERMARK_STALE', true],
  ['another failure', 'null', 'RESIDENT_UNAVAILABLE', false],
])('%s', (_name, reply, code, stale) => {
  expect(watermarkStale(parseJson(reply ?? 'null'), code)).toBe(stale);
});

test('the next timeline read starts after the reply\'s watermark', () => {
  expect(timelineWatermark(parseJson('{"watermark":"w7","entries":[1]}'))).toBe('w7');
  expect(timelineWatermark(parseJson('{"entries":[1]}'))).toBeNull();
});

test.each<[string, object | null, string]>([
  ['a cancelled deletion', { cancelled: true }, 'cancelled'],
  ['a finished deletion', { session: { new_store_revision: 8, garbage_collected_blobs: 0 }, managed_native_cleanup_pending: false,
    managed_object_cleanup_pending: false, object_cleanup_pending: false }, 'deleted'],
  ['managed objects still to clean up', { session: { new_store_revision: 8, garbage_collected_blobs: 0 },
    managed_object_cleanup_pending: true }, 'hidden_until_cleanup'],
  ['native objects still to clean up', { session: { new_store_revision: 8, garbage_collected_blobs: 0 },
    managed_native_cleanup_pending: true }, 'hidden_until_cleanup'],
  ['no answer', null, 'cancelled'],
])('%s', (_name, outcome, result) => {
  expect(deletionResult(outcome)).toBe(result);
});

describe('reads the daemon changed under', () => {
  afterEach(() => sessionsRoad?.remove());
  let sessionsRoad: ReturnType<typeof installScriptedBridge> | null = null;

  test.each<[string, number, boolean]>([
    ['one change is read again', 1, true],
    ['three changes are read again', 3, true],
    ['a fourth change is shown', 4, false],
  ])('%s', async (_name, changes, succeeds) => {
    let left = changes;
    sessionsRoad = installScriptedBridge(() => (left-- > 0 ? refused('READ_SNAPSHOT_CHANGED') : answered({ items: [] })));
    const answer = await observationRead(readRequest('sessions', requestListQuery({ from_ms: 0, to_ms: 1 })));
    expect(answer.ok).toBe(succeeds);
    expect(sessionsRoad.calls).toHaveLength(Math.min(changes, 3) + 1);
  });
});

test.each<[string, string, string | null]>([
  ['at the top of the reply', '{"transcript_root":"t-1","items":[]}', 't-1'],
  ['in an entry', '{"items":[{"content_id":"c"},{"transcript_root":"t-2"}]}', 't-2'],
  ['nowhere', '{"items":[{"content_id":"c"}]}', null],
])('a catalogue naming its transcript root %s gives %s', (_name, reply, root) => {
  expect(transcriptRoot(parseJson(reply))).toBe(root);
});
