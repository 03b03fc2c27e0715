// Command answers are read and arguments written without passing numbers through a double: a number a
// double holds exactly becomes a plain number, any other (revisions up to 2^64 - 1) stays as its digits
// and is written back byte for byte.
import { LosslessNumber, isSafeNumber, parse, stringify } from 'lossless-json';

export { LosslessNumber };

export type Json = null | boolean | number | string | LosslessNumber | Json[] | { [key: string]: Json };

export function parseNumber(text: string): number | LosslessNumber {
  return isSafeNumber(text) ? Number(text) : new LosslessNumber(text);
}

const shortInteger = /^-?\d{1,15}$/;
// A number that is not a short integer has a fraction or an exponent, each after a digit and followed by a
// digit or a sign, or 16 digits in a row. The engine's own search finds those without a step of this code
// for each character; the sixteen digits are written out one by one, which lets it look sixteen characters
// ahead and pass over text that holds none.
const fractionOrExponent = /\d[.eE][-+\d]/g;
const sixteenDigits = /\d\d\d\d\d\d\d\d\d\d\d\d\d\d\d\d/g;
const numberFirst = /^\s*[-\d]/;

function inNumber(code: number): boolean {
  // digits, '+', '-', '.', 'e', 'E'
  return (code >= 48 && code <= 57) || code === 43 || code === 45 || code === 46 || code === 101 || code === 69;
}

const isDigit = (code: number) => code >= 48 && code <= 57;
// JSON's white space: space, tab, line feed, carriage return.
const isSpace = (code: number) => code === 32 || code === 9 || code === 10 || code === 13;

// Whether the digits that run through `at` are not a number that begins after a '[', ',' or ':' and perhaps
// white space (where a number outside the strings begins, but for the text's first), or are one that a double
// holds exactly. The number is read from its first digit or sign to the last character a number has.
function plainWhereFound(text: string, at: number): boolean {
  let start = at;
  while (start > 0 && isDigit(text.charCodeAt(start - 1))) start -= 1;
  if (start > 0 && text.charCodeAt(start - 1) === 45) start -= 1;
  let before = start - 1;
  while (before >= 0 && isSpace(text.charCodeAt(before))) before -= 1;
  const mark = before < 0 ? 0 : text.charCodeAt(before);
  if (mark !== 91 && mark !== 44 && mark !== 58) return true;
  let end = at + 1;
  while (end < text.length && inNumber(text.charCodeAt(end))) end += 1;
  return isSafeNumber(text.slice(start, end));
}

// Whether every match of `search` in `text` is plain where it was found.
function plainWhereEachFound(text: string, search: RegExp): boolean {
  search.lastIndex = 0;
  for (let found = search.exec(text); found !== null; found = search.exec(text)) {
    if (!plainWhereFound(text, found.index)) {
      search.lastIndex = 0;
      return false;
    }
  }
  return true;
}

// Whether every number outside the text's strings is one a double holds exactly, as `parseNumber` decides
// it. Only a number that is not a short integer can be another: when each of those that stands where a
// number begins (`plainWhereFound`) is one a double holds, so is every number; else the text is read through
// (`plainNumbersOutsideStrings`) to tell one in a string from one outside. A text that begins with a number
// is read through at once.
function plainNumbers(text: string): boolean {
  if (numberFirst.test(text)) return plainNumbersOutsideStrings(text);
  if (plainWhereEachFound(text, fractionOrExponent) && plainWhereEachFound(text, sixteenDigits)) return true;
  return plainNumbersOutsideStrings(text);
}

// The same read through the text: strings are passed over whole (the engine finds their quotes), so a digit
// inside one is never taken for a number; a text whose last string does not end is left to the lossless
// reader.
function plainNumbersOutsideStrings(text: string): boolean {
  const end = text.length;
  let at = 0;
  while (at < end) {
    const quote = text.indexOf('"', at);
    const stop = quote < 0 ? end : quote;
    for (let index = at; index < stop; index += 1) {
      const code = text.charCodeAt(index);
      if (code !== 45 && (code < 48 || code > 57)) continue;
      let after = index + 1;
      while (after < stop && inNumber(text.charCodeAt(after))) after += 1;
      const number = text.slice(index, after);
      if (!shortInteger.test(number) && !isSafeNumber(number)) return false;
      index = after;
    }
    if (quote < 0) return true;
    let close = text.indexOf('"', quote + 1);
    for (;;) {
      if (close < 0) return false;
      let backslashes = 0;
      while (text.charCodeAt(close - 1 - backslashes) === 92) backslashes += 1;
      if (backslashes % 2 === 0) break;
      close = text.indexOf('"', close + 1);
    }
    at = close + 1;
  }
  return true;
}

// The engine's own reader is many times quicker than the lossless one on a long answer (a list of thousands
// of sessions), and reads the same values when every number is a plain one; anything else, or text it
// refuses, goes to the lossless reader.
export function parseJson(text: string): Json {
  if (plainNumbers(text)) {
    try {
      return JSON.parse(text) as Json;
    } catch {
      // The lossless reader says what is wrong with the text.
    }
  }
  return parse(text, null, parseNumber) as Json;
}

export function writeJson(value: unknown): string {
  return stringify(value) ?? 'null';
}

// A number's digits as the daemon sent them.
export function numberText(value: unknown): string {
  if (value instanceof LosslessNumber) return value.value;
  return String(value);
}

// A number for arithmetic that needs no exact digits (sizes, counts); NaN for anything else.
export function approximate(value: unknown): number {
  if (value instanceof LosslessNumber) return Number.parseFloat(value.value);
  if (typeof value === 'number') return value;
  if (typeof value === 'string' && value.trim() !== '') return Number(value);
  return Number.NaN;
}
