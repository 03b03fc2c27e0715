// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../testing/shown';
import { LosslessNumber } from '../client/json';
import { DetailsFold, detailText, readableLabel } from './details-fold';

test('only the members the view does not show are folded, with readable labels', () => {
  const record = { title: 'Fix the build', plan_id: 'plan-main', future_member: { max_output_tokens: null } };
  const root = shown(<DetailsFold record={record} known={['title']} lines={[['Session id', 'ses-1']]} />);
  const fold = root.querySelector('details')!;
  expect(fold.open).toBe(false);
  expect(fold.querySelector('summary')?.textContent).toBe('Details');
  expect([...fold.querySelectorAll('dt')].map((term) => term.textContent)).toEqual([
    'Session id',
    'Plan id',
    'Future member',
    'Max output tokens',
  ]);
  expect(fold.textContent).not.toMatch(/null|\{|Fix the build/);
});

test('nothing is shown when every member has a view', () => {
  const root = shown(<DetailsFold record={{ title: 'x' }} known={['title']} lines={[['Id', null]]} />);
  expect(root.innerHTML).toBe('');
});

test('the summary is in the page language', () => {
  document.documentElement.lang = 'zh-CN';
  const root = shown(<DetailsFold record={{ extra: 1 }} />);
  expect(root.querySelector('summary')?.textContent).toBe('详细信息');
});

test.each([
  ['maxOutputTokens', 'Max output tokens'],
  ['started_at_ms', 'Started at ms'],
  ['id', 'Id'],
])('%s reads as "%s"', (name, label) => {
  expect(readableLabel(name)).toBe(label);
});

test.each<[string, unknown, string | RegExp]>([
  ['started_at_ms', new LosslessNumber('1765900000000'), /2025/],
  ['updated_at', '2026-12-15T08:00:00Z', /2026/],
  ['input_tokens', 1284000, '1,284,000'],
  ['size_bytes', 2048, '2 kB'],
  ['enabled', true, 'Yes'],
  ['revision', new LosslessNumber('18446744073709551615'), '18446744073709551615'],
  ['context_window', 180000, '180,000'],
  ['key_count', new LosslessNumber('1200'), '1,200'],
  ['port', 8080, '8080'],
  ['state', 'available', 'Available'],
  ['state', 'half_open', 'half_open'],
  ['note', null, '—'],
])('%s %j reads as %s', (name, value, text) => {
  expect(detailText(name, value)).toMatch(text);
});
