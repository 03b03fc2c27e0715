import { describe, expect, test } from 'vitest';

import { areaMessages } from './messages';
import { format, messageTables, sharedMessages } from './texts';

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

describe('message tables', () => {
  const keys = Object.keys(messageTables.en);

  test('both languages hold the same keys', () => {
    expect(Object.keys(messageTables.zh).sort()).toEqual([...keys].sort());
  });

  test.each(keys)('%s is written in both languages with the same placeholders', (key) => {
    const english = messageTables.en[key as keyof typeof messageTables.en];
    const chinese = messageTables.zh[key as keyof typeof messageTables.zh];
    expect(english.trim()).not.toBe('');
    expect(chinese.trim()).not.toBe('');
    expect(placeholders(chinese)).toEqual(placeholders(english));
  });
});

describe('area tables', () => {
  test('no key is written twice, and each area keeps to its own prefix', () => {
    const seen = new Map<string, string>(Object.keys(sharedMessages.en).map((key) => [key, 'shared']));
    for (const [area, tables] of Object.entries(areaMessages)) {
      for (const key of tables.flatMap((table) => Object.keys(table.en))) {
        expect(seen.get(key), key).toBeUndefined();
        expect(key.startsWith(`${area}_`), key).toBe(true);
        seen.set(key, area);
      }
    }
  });
});

describe('counted words', () => {
  test.each([
    [{ keys: 1 }, '1 key'],
    [{ keys: '1' }, '1 key'],
    [{ keys: 0 }, '0 keys'],
    [{ keys: '1,200' }, '1,200 keys'],
    [{ keys: 2 }, '2 keys'],
    [{}, '{keys} {keys|key|keys}'],
  ])('%j reads as %s', (params, text) => {
    expect(format('{keys} {keys|key|keys}', params)).toBe(text);
  });
});

describe('a Latin word or number beside Chinese characters', () => {
  test.each([
    ['{names}的更改尚未保存。', 'Walk plan', 'Walk plan 的更改尚未保存。'],
    ['{names}的更改尚未保存。', '新方案', '新方案的更改尚未保存。'],
    ['对{names}的更改', 'Atlas 7 的默认设置', '对 Atlas 7 的默认设置的更改'],
    ['对{names}的更改', '方案 Walk plan', '对方案 Walk plan 的更改'],
    ['最多 {seconds} 秒', '30', '最多 30 秒'],
    ['{reason}：该路由', 'Too long', 'Too long：该路由'],
    ['The changes to {names} are not saved yet.', '方案', 'The changes to 方案 are not saved yet.'],
    ['Plan{name}', 'Main', 'PlanMain'],
    ['{name}的', '', '的'],
  ])('%s with %s reads %s', (text, value, expected) => {
    const name = /\{(\w+)\}/.exec(text)?.[1] ?? 'name';
    expect(format(text, { [name]: value })).toBe(expected);
  });
});
