// Times, numbers, token counts, money and sizes in the page's language, through Intl. Every function takes
// the value as the daemon sent it (a number, a lossless number, digits as text, an ISO time) and answers
// "—" for a value it cannot read, so a view never shows a raw or half-read value.
import { LosslessNumber, approximate } from './client/json';
import { currentLanguage, t } from './texts';

export const absent = '—';

// The locale Intl formats in: the page's language.
export function pageLocale(): string {
  return currentLanguage() === 'zh' ? 'zh-CN' : 'en';
}

const numberFormats = new Map<string, Intl.NumberFormat>();
const dateFormats = new Map<string, Intl.DateTimeFormat>();

function numberFormat(options: Intl.NumberFormatOptions): Intl.NumberFormat {
  const key = `${pageLocale()} ${JSON.stringify(options)}`;
  let format = numberFormats.get(key);
  if (!format) {
    format = new Intl.NumberFormat(pageLocale(), options);
    numberFormats.set(key, format);
  }
  return format;
}

function dateFormat(options: Intl.DateTimeFormatOptions): Intl.DateTimeFormat {
  const key = `${pageLocale()} ${JSON.stringify(options)}`;
  let format = dateFormats.get(key);
  if (!format) {
    format = new Intl.DateTimeFormat(pageLocale(), options);
    dateFormats.set(key, format);
  }
  return format;
}

// A number read from what the daemon sent; null when it is not one.
export function readNumber(value: unknown): number | null {
  if (typeof value !== 'number' && typeof value !== 'string' && !(value instanceof LosslessNumber)) return null;
  const number = approximate(value);
  return Number.isFinite(number) ? number : null;
}

// A time the daemon sent as epoch milliseconds (a number or its digits) or as ISO text; null for anything else.
export function readTime(value: unknown): Date | null {
  if (typeof value === 'string' && !/^\d+$/.test(value.trim())) {
    const parsed = Date.parse(value);
    return Number.isNaN(parsed) ? null : new Date(parsed);
  }
  const millis = readNumber(value);
  return millis === null ? null : new Date(millis);
}

// The clock time and its "AM"/"PM" held together: some engines put an ordinary space between them, and a
// narrow column then breaks the line inside the time.
const keepTimeTogether = (text: string) => text.replace(/(\d) (?=[AaPp]\.?[Mm]\.?)/g, '$1\u00a0');

// A date and time, e.g. "Dec 16, 2025, 3:46 PM" / "2025年12月16日 15:46". A list shows one on each of its
// rows: the format of the page's language is kept at hand rather than looked up for each.
let dateTimeFormat: { locale: string; format: Intl.DateTimeFormat } | null = null;

function dateTimes(): Intl.DateTimeFormat {
  const locale = pageLocale();
  if (dateTimeFormat === null || dateTimeFormat.locale !== locale) {
    dateTimeFormat = { locale, format: dateFormat({ dateStyle: 'medium', timeStyle: 'short' }) };
  }
  return dateTimeFormat.format;
}

export function formatDateTime(value: unknown): string {
  const time = typeof value === 'number' ? (Number.isFinite(value) ? new Date(value) : null) : readTime(value);
  if (!time) return absent;
  return keepTimeTogether(dateTimes().format(time));
}

// The format of `formatDateTime` made ahead, while the page waits: its first making is slow in the engine.
export function prepareDateTimes(): void {
  dateTimes();
}

// A calendar day as the daemon writes one ("2025-12-16"): the same day wherever the computer is.
function calendarDay(value: unknown): Date | null {
  const parsed = typeof value === 'string' ? /^(\d{4})-(\d{2})-(\d{2})$/.exec(value.trim()) : null;
  if (parsed === null) return null;
  const when = new Date(Date.UTC(Number(parsed[1]), Number(parsed[2]) - 1, Number(parsed[3])));
  return when.getUTCDate() === Number(parsed[3]) ? when : null;
}

// Whether a value is a calendar day ("2025-12-16"), which the page shows as a date rather than as text.
export function isCalendarDay(value: unknown): boolean {
  return calendarDay(value) !== null;
}

// A day, e.g. "Dec 16, 2025" / "2025年12月16日"; a calendar day is that day, a time the day it falls on here.
export function formatDate(value: unknown): string {
  const day = calendarDay(value);
  if (day !== null) return dateFormat({ dateStyle: 'medium', timeZone: 'UTC' }).format(day);
  if (typeof value === 'string' && /^\d{4}-\d{2}-\d{2}$/.test(value.trim())) return absent;
  const time = readTime(value);
  return time ? dateFormat({ dateStyle: 'medium' }).format(time) : absent;
}

// A short day for chart labels, e.g. "Dec 16" / "12月16日".
export function formatDay(value: unknown): string {
  const time = readTime(value);
  return time ? dateFormat({ month: 'short', day: 'numeric' }).format(time) : absent;
}

// A time of day, e.g. "3:46 PM" / "15:46".
export function formatTime(value: unknown): string {
  const time = readTime(value);
  return time ? keepTimeTogether(dateFormat({ timeStyle: 'short' }).format(time)) : absent;
}

// A count or measure with the locale's grouping, e.g. "1,284,000".
export function formatNumber(value: unknown, maximumFractionDigits = 2): string {
  const number = readNumber(value);
  return number === null ? absent : numberFormat({ maximumFractionDigits }).format(number);
}

// A share (0.42) as a percentage, e.g. "42%".
export function formatPercent(ratio: unknown): string {
  const number = readNumber(ratio);
  return number === null ? absent : numberFormat({ style: 'percent', maximumFractionDigits: 1 }).format(number);
}

// A token count, compact from ten thousand on: "1.28 M" in English, "128万" in Chinese; smaller counts in full.
export function formatTokens(value: unknown): string {
  const number = readNumber(value);
  if (number === null) return absent;
  if (Math.abs(number) < 10000) return numberFormat({ maximumFractionDigits: 0 }).format(number);
  const parts = numberFormat({ notation: 'compact', maximumSignificantDigits: 3 }).formatToParts(number);
  const spaced = currentLanguage() === 'en';
  return parts.map((part) => (spaced && part.type === 'compact' ? `\u00a0${part.value}` : part.value)).join('');
}

// An amount of money in its currency, e.g. "$4.87" / "US$4.87"; amounts under one keep up to four decimals
// so a small cost does not read as nothing. A currency Intl does not know is written after the number.
export function formatMoney(amount: unknown, currency: unknown): string {
  const number = readNumber(amount);
  if (number === null) return absent;
  const maximumFractionDigits = Math.abs(number) < 1 && number !== 0 ? 4 : 2;
  if (typeof currency === 'string' && /^[A-Za-z]{3}$/.test(currency)) {
    try {
      return numberFormat({ style: 'currency', currency, minimumFractionDigits: 2, maximumFractionDigits }).format(
        number,
      );
    } catch {
      // An unknown currency falls through to the number and its code.
    }
  }
  const digits = numberFormat({ minimumFractionDigits: 2, maximumFractionDigits }).format(number);
  return typeof currency === 'string' && currency !== '' ? `${digits} ${currency}` : digits;
}

// Money as the daemon writes it: { amount, currency }.
export function formatMoneyRecord(money: unknown): string {
  if (typeof money !== 'object' || money === null) return absent;
  const record = money as { amount?: unknown; currency?: unknown };
  return formatMoney(record.amount, record.currency);
}

// A price per million tokens, e.g. "$1.25 per million tokens".
export function formatPricePerMillion(amount: unknown, currency: unknown): string {
  const price = formatMoney(amount, currency);
  return price === absent ? absent : t('views_per_million_tokens', { price });
}

const sizeUnits = ['kilobyte', 'megabyte', 'gigabyte', 'terabyte', 'petabyte'] as const;

// A size in bytes in the usual decimal units, e.g. "512 B", "1.5 GB"; in Chinese the units are written out
// ("1.5吉字节"), as the page's own Chinese texts write them.
export function formatBytes(count: unknown): string {
  let value = readNumber(count);
  if (value === null) return absent;
  const chinese = pageLocale().startsWith('zh');
  const unitDisplay = chinese ? 'long' : 'short';
  if (Math.abs(value) < 1000) {
    return chinese
      ? numberFormat({ style: 'unit', unit: 'byte', unitDisplay, maximumFractionDigits: 0 }).format(value)
      : `${numberFormat({ maximumFractionDigits: 0 }).format(value)} B`;
  }
  let unit = -1;
  while (Math.abs(value) >= 1000 && unit < sizeUnits.length - 1) {
    value /= 1000;
    unit += 1;
  }
  return numberFormat({ style: 'unit', unit: sizeUnits[unit], unitDisplay, maximumFractionDigits: 1 }).format(
    value,
  );
}

const listFormats = new Map<string, Intl.ListFormat>();

// Names joined as a list in the page's language ("A, B and C").
function listFormat(): Intl.ListFormat {
  const locale = pageLocale();
  let format = listFormats.get(locale);
  if (!format) {
    format = new Intl.ListFormat(locale, { style: 'long', type: 'conjunction' });
    listFormats.set(locale, format);
  }
  return format;
}

export function formatList(items: string[]): string {
  return listFormat().format(items);
}

// The same list with its items as given (parts of a view), and the page's words between them.
export function formatListParts<T>(items: T[]): (T | string)[] {
  return listFormat()
    .formatToParts(items.map((_, index) => String(index)))
    .map((part) => (part.type === 'element' ? (items[Number(part.value)] as T) : part.value));
}

// The steps that make the formats the first view writes with (times, counts, money, lists) in the page's
// language. The engine loads its locale data when a page makes its first format of each kind, which takes a
// noticeable part of a first drawing; the page makes them while it waits for its first answers instead, and
// the early script's worker (early-reads/format-warm.ts) has usually loaded that data on another thread by then.
export function formatSteps(): (() => void)[] {
  const now = Date.now();
  return [
    () => formatDateTime(now),
    () => formatDay(now),
    () => formatNumber(1.5),
    () => formatTokens(1),
    () => formatMoney(1, 'USD'),
    () => formatList(['', '']),
  ];
}
