// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../../testing/shown';
import { RowsTable, answerRows } from './plan-views';
import { FreeSuggestionsView, RatingsView, ratingText } from './rating-views';

test('an empty answer reads as its empty state, not as its record', () => {
  document.documentElement.lang = 'zh-CN';
  const root = shown(<RowsTable rows={answerRows({ items: [], next_cursor: null })} empty="此方案尚未记录质量样本。" />);
  expect(root.textContent).toBe('此方案尚未记录质量样本。');
});

test('rows show only the columns they fill; other members go under Details', () => {
  const rows = answerRows({ items: [{ native_model: 'atlas-7', samples: 1200, trust: 0.875, extra_member: 'x' }] });
  const root = shown(<RowsTable rows={rows} empty="none" />);
  expect([...root.querySelectorAll('th')].map((cell) => cell.textContent)).toEqual(['Model', 'Samples', 'Trust', '']);
  expect([...root.querySelectorAll('td')].slice(0, 3).map((cell) => cell.textContent)).toEqual(['atlas-7', '1,200', '87.5%']);
  expect(root.querySelector('details')?.textContent).toContain('Extra member');
});

test.each<[unknown, string, string | null]>([
  [{ state: 'reference', score_tenths: 87, evidence_ref: '', method_revision: '' }, '8.7', null],
  [{ state: 'estimated', score_tenths: 70, evidence_ref: '', method_revision: '' }, '7 (estimated)', null],
  [{ state: 'unknown', reason: 'rating_not_collected' }, '—', 'Not rated yet'],
  [null, '—', null],
])('score %j reads as %s', (value, text, reason) => {
  expect(ratingText(value)).toEqual({ text, reason });
});

const score = (tenths: number) => ({ state: 'reference', score_tenths: tenths, evidence_ref: '', method_revision: '' });

test('free suggestions name each model and say why the others were not suggested', () => {
  const value = {
    snapshot_ref: null,
    candidates: [{ selection: { binding_id: 'atlas' }, model_configuration_id: 'atlas-7:default', exact_native_reasoning: {}, rating: { overall: score(80), coding: score(90), tool: { state: 'unknown', reason: 'identity_unresolved' } } }],
    unavailable: { 'Orion large': 'not_free' },
  };
  const root = shown(<FreeSuggestionsView value={value} candidates={[{ binding_id: 'atlas', display_name: 'Atlas 7' }]} />);
  expect(root.querySelector('tbody td span')?.textContent).toBe('Atlas 7');
  expect([...root.querySelectorAll('tbody td')].slice(1).map((cell) => cell.textContent)).toEqual(['8', '9', '— Model not identified']);
  expect(root.querySelector('li')?.textContent).toBe('Orion large: Not free of charge');
  expect(root.textContent).not.toMatch(/binding_id|snapshot_ref|not_free|null|atlas-7/);
});

test.each([
  ['en', 'Atlas 7: Not free of charge', 'Model asked about', 'High'],
  ['zh-CN', 'Atlas 7：不免费', '所询问的模型', '高'],
])('in %s, models read by name and their ids and the rating query stay in the fold', (lang, line, label, profile) => {
  document.documentElement.lang = lang;
  const candidates = [{ binding_id: 'atlas', model_configuration_id: 'atlas-7', display_name: 'Atlas 7' }];
  const free = shown(<FreeSuggestionsView value={{ snapshot_ref: null, candidates: [], unavailable: { atlas: 'not_free' } }} candidates={candidates} />);
  expect(free.querySelector('li')?.textContent).toBe(line);
  const rating = { requested_model: 'atlas-7', requested_configuration: { kind: 'profile', profile: 'high' }, matched_model: 'atlas-7', overall: score(87), coding: score(90), tool: score(60) };
  const root = shown(<RatingsView value={{ items: [{ query_id: 'q1', rating }] }} candidates={candidates} />);
  const fold = root.querySelector('details.details-fold') as HTMLDetailsElement;
  // The fold has a row of its own across the table: opened, it leaves the model's column as wide as it was.
  expect(fold.closest('td')?.getAttribute('colspan')).toBe('4');
  expect(root.querySelector('tbody tr td')?.textContent).toBe('Atlas 7');
  const outside = root.cloneNode(true) as HTMLElement;
  for (const each of outside.querySelectorAll('details')) each.remove();
  expect(outside.textContent).not.toMatch(/atlas-7|q1/);
  expect([...fold.querySelectorAll('dt')].map((term) => term.textContent)).toContain(label);
  expect(fold.textContent).not.toMatch(/Requested|Query id|Kind|State/);
  expect(fold.textContent).toContain('q1');
  // The setting asked about reads in words.
  expect([...fold.querySelectorAll('dd')].map((value) => value.textContent)).toContain(profile);
});

test('no suggestion and no rating read as sentences', () => {
  expect(shown(<FreeSuggestionsView value={{ snapshot_ref: null, candidates: [], unavailable: {} }} candidates={[]} />).textContent).toBe(
    'No free model currently satisfies the capability and pricing requirements.',
  );
  expect(shown(<RatingsView value={{ snapshot_ref: {}, items: [] }} />).textContent).toBe('No ratings were returned.');
});
