// Command answers are read and arguments written without passing numbers through a double: a number a
// double holds exactly becomes a plain number, any other (revisions up to 2^64 - 1) stays as its digits
// and is written back byte for byte.
import { LosslessNumber, isSafeNumber, parse, stringify } from 'lossless-json';

export { LosslessNumber };

export type Json = null | boolean | number | string | LosslessNumber | Json[] | { [key: string]: Json };

export function parseNumber(text: string): number | LosslessNumber {
  return isSafeNumber(text) ? Number(text) : new LosslessNumber(text);
}

export function parseJson(text: string): Json {
  return parse(text, null, parseNumber) as Json;
}

export function writeJson(value: unknown): string {
  return stringify(value) ?? 'null';
}

export function isNumeric(value: unknown): value is number | LosslessNumber {
  return typeof value === 'number' || value instanceof LosslessNumber;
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
