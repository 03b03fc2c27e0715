// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';

import { budgetEditWords, keyShownName, keyStateWords, newSourceWords, recordChangeWords, sourceEditWords } from './change-words';
import type { BudgetForm } from './rules';

afterEach(() => {
  document.documentElement.lang = 'en';
});

const masks: Record<string, string> = { a: 'sk-…a1b2', b: 'sk-…77e0', c: 'sk-…9f3c' };
const nameOf = (id: string) => masks[id] ?? id;
const keys = [
  { key_id: 'a', enabled: true },
  { key_id: 'b', enabled: true },
  { key_id: 'c', enabled: false },
];

const monthly: BudgetForm = {
  currency: 'USD',
  amount: '25',
  renews: true,
  period: 'monthly',
  mode: 'reset',
  anchor: '2026-12-01T00:00',
  timezone: 'Europe/Berlin',
  cap: '',
};

describe('a change in words', () => {
  test.each([
    ['en', () => sourceEditWords('Office gateway', { kind: 'enable' }), ['Turns on Office gateway']],
    ['zh', () => sourceEditWords('Office gateway', { kind: 'enable' }), ['启用 Office gateway']],
    ['en', () => sourceEditWords('Office gateway', { kind: 'disable' }), ['Turns off Office gateway']],
    ['en', () => sourceEditWords('Alpha', { kind: 'rename', name: 'Beta' }), ['Renames Alpha to Beta']],
    ['zh', () => sourceEditWords('Alpha', { kind: 'rename', name: 'Beta' }), ['将 Alpha 重命名为 Beta']],
    // A removal asks its own question; the preview adds no words.
    ['en', () => sourceEditWords('Alpha', { kind: 'delete' }), []],
    ['en', () => newSourceWords('Team gateway', []), ['Adds the source Team gateway']],
    ['en', () => newSourceWords('Team gateway', ['Atlas 7', 'Atlas 7 Mini']), ['Adds the source Team gateway with Atlas 7 and Atlas 7 Mini']],
    ['zh', () => newSourceWords('Team gateway', ['Atlas 7', 'Atlas 7 Mini']), ['新增来源 Team gateway，包含 Atlas 7和Atlas 7 Mini']],
    // One key moved up a place, the other way round, and one moved down past two.
    ['en', () => keyStateWords(keys, {}, ['b', 'a', 'c'], nameOf), ['Moves key sk-…77e0 above sk-…a1b2']],
    ['zh', () => keyStateWords(keys, {}, ['b', 'a', 'c'], nameOf), ['将密钥 sk-…77e0 移到 sk-…a1b2 之前']],
    ['en', () => keyStateWords(keys, {}, ['c', 'a', 'b'], nameOf), ['Moves key sk-…9f3c above sk-…a1b2']],
    ['en', () => keyStateWords(keys, {}, ['b', 'c', 'a'], nameOf), ['Moves key sk-…a1b2 below sk-…9f3c']],
    ['en', () => keyStateWords([...keys, { key_id: 'd', enabled: true }], {}, ['b', 'a', 'd', 'c'], nameOf), ['Tries the keys in this order: sk-…77e0, sk-…a1b2, d, and sk-…9f3c']],
    ['en', () => keyStateWords(keys, { a: true, c: true }, ['a', 'b', 'c'], nameOf), ['Turns on key sk-…9f3c']],
    ['zh', () => keyStateWords(keys, { b: false }, ['a', 'c', 'b'], nameOf), ['停用密钥 sk-…77e0', '将密钥 sk-…9f3c 移到 sk-…77e0 之前']],
    ['en', () => budgetEditWords('sk-…a1b2', { intent: 'configure', budgetName: 'Team', form: { ...monthly, renews: false } }), ['Gives key sk-…a1b2 a new budget “Team” of $25.00']],
    ['en', () => budgetEditWords('sk-…a1b2', { intent: 'configure', budgetName: 'Team', form: monthly }), ['Gives key sk-…a1b2 a new budget “Team” of $25.00, starting again from $25.00 every month']],
    ['zh', () => budgetEditWords('sk-…a1b2', { intent: 'configure', budgetName: 'Team', form: monthly }), ['为密钥 sk-…a1b2 设立新预算“Team”，金额 US$25.00，每月从 US$25.00 重新开始']],
    ['en', () => budgetEditWords('sk-…a1b2', { intent: 'configure', budgetName: 'Team', form: { ...monthly, period: 'weekly', mode: 'accumulate', cap: '100' } }), ['Gives key sk-…a1b2 a new budget “Team” of $25.00, adding $25.00 every week up to $100.00']],
    ['en', () => budgetEditWords('sk-…a1b2', { intent: 'share', budgetName: 'Team' }), ['Lets key sk-…a1b2 share the budget “Team”']],
    ['en', () => budgetEditWords('sk-…a1b2', { intent: 'unlimited' }), ['Lets key sk-…a1b2 spend without a budget']],
  ] as const)('%s, case %#', (lang, words, expected) => {
    document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
    expect(words()).toEqual(expected);
  });

  test.each([
    ['en', { action: 'update', resource_kind: 'compute_source', resource_id: 's1' }, 'Changes the source Office gateway'],
    ['en', { action: 'create', resource_kind: 'compute_source', resource_id: 'new' }, 'Adds a source'],
    ['zh', { action: 'create', resource_kind: 'compute_key', resource_id: 'new' }, '新增一个密钥'],
    ['en', { action: 'retire', resource_kind: 'compute_source', resource_id: 's1' }, null],
  ] as const)('a record the preview lists, %s: %j', (lang, change, expected) => {
    document.documentElement.lang = lang === 'zh' ? 'zh-CN' : 'en';
    expect(recordChangeWords(change, new Map([['compute_source/s1', 'Office gateway']]))).toBe(expected);
  });

  test.each([
    ['the current generation’s mask', [{ key_id: 'k', generation: 1, masked_key: 'sk-…old' }, { key_id: 'k', generation: 2, masked_key: 'sk-…new' }], '', 'sk-…new'],
    ['the hint without a mask', [], '…a1b2', '…a1b2'],
    // An empty hint reads as the key's place, never as a bare "Key".
    ['its place without either', [{ key_id: 'other', generation: 2, masked_key: 'sk-…x' }], '', 'Key 2'],
  ])('a key is named by %s', (_case, keyMasks, hint, expected) => {
    expect(keyShownName(keyMasks, { key_id: 'k', ordinal: 1, generation: 2, fingerprint_hint: hint })).toBe(expected);
  });
});
