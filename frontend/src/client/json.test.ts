import { describe, expect, test } from 'vitest';

import { parse } from 'lossless-json';

import { LosslessNumber, approximate, numberText, parseJson, parseNumber, writeJson } from './json';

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

describe('the quick read of plain answers', () => {
  // Whichever reader takes the text, the values are the lossless reader's.
  test.each([
    ['plain integers and text', '{"items":[{"id":"session-1","at":1765900000000},{"id":"session-2","at":-3}],"total":2}'],
    ['fifteen digits at most, nothing after a digit', '[999999999999999,-999999999999999,{"v":"a1 b22 1-2"}]'],
    ['digits and signs inside strings', '{"a":"12345678901234567890","b":"1e400","c":"-","d":"\\"9007199254740993\\""}'],
    ['an escaped quote before a long number', '["\\"",9007199254740993]'],
    ['decimals a double holds', '[0.1,1.0,1.25,-0,0.30000000000000004,123456789012345.5]'],
    ['exponents', '[1e2,1.5e-7,1E+3,1e20,9.5e15,1e400,1e-400]'],
    ['sixteen digits and more', '[1234567890123456,9007199254740991,9007199254740993,1234567.123456789012]'],
    ['keywords and nesting', '{"x":[true,false,null,[[]],{}],"y":{"z":[-1,2]}}'],
    ['identifiers with a digit before an e', '{"items":[{"id":"3e9f1e2d","at":1765900000000},{"id":"9e99","at":2}]}'],
    ['white space before numbers', '{"a" : \n 9007199254740993, "b":[ 1.0000000000000000001 ,\t10000000000000000001e-19],"c":\r\n2.5}'],
    ['a number a double holds in a string, one it does not outside', '{"note":"took: 1.5s","revision":18446744073709551615}'],
    ['a number a double does not hold in a string only', '{"note":"limit: 12345678901234567890, [1e400]","at":[1.5,-2e3]}'],
    ['fractions and exponents a double does not hold after a sign or white space', '[-0.1000000000000000000001, {"a":\t-1e-400,"b":\n2.5E+400}]'],
    ['sixteen digits and more before a fraction or an exponent', '{"a":12345678901234567.5,"b":[1234567890123456e0],"c":-99999999999999999999.0}'],
    ['long digits, fractions and exponents inside strings only', '{"id":"x12345678901234567890","t":"1.0000000000000000001","u":"2e400","v":[":1e400"]}'],
    ['a bare number', '12345678901234567890'],
    ['a bare number after white space', ' \n1e400'],
    ['a bare short number', '-42'],
  ])('%s', (_name, text) => {
    expect(parseJson(text)).toEqual(parse(text, null, parseNumber));
  });

  test('a text neither reader takes fails as the lossless reader says', () => {
    for (const text of ['{"a":1', '[1,]', '{"a":"open}']) {
      expect(() => parseJson(text)).toThrow(/position/);
    }
  });
});
