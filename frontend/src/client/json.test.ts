import { describe, expect, test } from 'vitest';

import { LosslessNumber, approximate, numberText, parseJson, writeJson } from './json';

describe('lossless answers', () => {
  // Each answer text is read and written back unchanged, byte for byte.
  test.each([
    ['the largest revision', '{"revision":18446744073709551615}'],
    ['one past a double', '{"expected_revision":9007199254740993}'],
    ['a small revision', '{"revision":12}'],
    ['a negative beyond a double', '[-9223372036854775808]'],
    ['a decimal', '{"price":1.25}'],
    ['nested', '{"plans":[{"revision":18446744073709551614,"name":"a"}],"ok":true,"none":null}'],
  ])('%s', (_name, text) => {
    expect(writeJson(parseJson(text))).toBe(text);
  });

  test('a number a double holds stays a plain number, a larger one keeps its digits', () => {
    const value = parseJson('{"small":42,"large":18446744073709551615}') as Record<string, unknown>;
    expect(value['small']).toBe(42);
    expect(value['large']).toBeInstanceOf(LosslessNumber);
    expect(numberText(value['large'])).toBe('18446744073709551615');
    expect(approximate(value['large'])).toBeCloseTo(1.8446744073709552e19);
  });

  test('arguments keep a revision read before', () => {
    const snapshot = parseJson('{"revision":18446744073709551615}') as Record<string, unknown>;
    expect(writeJson({ input: { expected_revision: snapshot['revision'], level: 'debug' } })).toBe(
      '{"input":{"expected_revision":18446744073709551615,"level":"debug"}}',
    );
  });
});
