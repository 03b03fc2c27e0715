import { describe, expect, test } from 'vitest';

import { messageTables } from './texts';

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
