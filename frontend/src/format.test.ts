// @vitest-environment happy-dom
import { afterEach, describe, expect, test } from 'vitest';

import { LosslessNumber } from './client/json';
import {
  formatBytes,
  formatDate,
  formatDateTime,
  formatMoney,
  formatNumber,
  formatPricePerMillion,
  formatTime,
  formatTokens,
  readTime,
} from './format';

function inLanguage(lang: string) {
  document.documentElement.lang = lang;
}

afterEach(() => inLanguage('en'));

describe.each([
  ['en', '1.28\u00a0M', '1,284,000', '$4.87', '1.5 GB', '$1.25 per million tokens'],
  ['zh-CN', '128万', '1,284,000', 'US$4.87', '1.5吉字节', '每百万词元 US$1.25'],
])('in %s', (lang, tokens, number, money, size, price) => {
  test('token counts are compact, numbers grouped, money in its currency, sizes in decimal units', () => {
    inLanguage(lang);
    expect(formatTokens(1284000)).toBe(tokens);
    expect(formatNumber(new LosslessNumber('1284000'))).toBe(number);
    expect(formatMoney('4.87', 'USD')).toBe(money);
    expect(formatBytes(1_500_000_000)).toBe(size);
    expect(formatPricePerMillion(1.25, 'USD')).toBe(price);
  });
});

test('small token counts are written in full', () => {
  expect(formatTokens(842)).toBe('842');
  expect(formatTokens(9999)).toBe('9,999');
});

test('a small cost keeps its digits and an unknown currency follows the number', () => {
  expect(formatMoney(0.0042, 'USD')).toBe('$0.0042');
  expect(formatMoney(3, 'credits')).toBe('3.00 credits');
  expect(formatMoney(2, undefined)).toBe('2.00');
});

test('times are read from epoch milliseconds, their digits or ISO text', () => {
  expect(readTime(1765900000000)?.toISOString()).toBe('2025-12-16T15:46:40.000Z');
  expect(readTime(new LosslessNumber('1765900000000'))?.getTime()).toBe(1765900000000);
  expect(readTime('1765900000000')?.getTime()).toBe(1765900000000);
  expect(readTime('2026-12-15T08:00:00Z')?.getTime()).toBe(Date.UTC(2026, 11, 15, 8));
  expect(formatDateTime(1765900000000)).not.toMatch(/1765900000000/);
});

test.each([[null], [undefined], ['soon'], [{}], [true]])('%j reads as a dash', (value) => {
  expect(formatDateTime(value)).toBe('—');
  expect(formatTokens(value)).toBe('—');
  expect(formatMoney(value, 'USD')).toBe('—');
  expect(formatBytes(value)).toBe('—');
});

test('bytes under a kilobyte are counted', () => {
  expect(formatBytes(512)).toBe('512 B');
});

test('an English time keeps "PM" on the line of its digits', () => {
  document.documentElement.lang = 'en';
  for (const text of [formatDateTime(1765900000000), formatTime(1765900000000)]) {
    expect(text).toMatch(/\d[\u00a0\u202f][AP]M$/);
  }
});

// A calendar day the daemon writes as "YYYY-MM-DD" reads in the page's one date style, as that very day
// whatever the computer's time zone; a day that does not exist stays unread.
test.each([
  ['en', '2026-12-10', 'Dec 10, 2026'],
  ['zh-CN', '2026-12-10', '2026年12月10日'],
  ['en', '2026-02-30', '—'],
])('in %s the day %s reads as %s', (lang, day, text) => {
  inLanguage(lang);
  expect(formatDate(day)).toBe(text);
});
