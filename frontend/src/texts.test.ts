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
