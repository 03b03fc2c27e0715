import { describe, expect, test } from 'vitest';

import { writeJson } from '../../client/json';
import {
  type BudgetForm,
  type ReasoningCapability,
  budgetKeyCount,
  budgetPolicyOf,
  capabilityProblem,
  displayNameUsable,
  keyTravelsInClear,
  microsText,
  networkPolicyOf,
  parseDecimalPrice,
  proxyAddress,
} from './rules';

describe('manual proxy address', () => {
  test.each([
    ['http://proxy.example:8080', 'http://proxy.example:8080'],
    ['  https://proxy.example/  ', 'https://proxy.example/'],
    ['http://[::1]:3128', 'http://[::1]:3128'],
    ['HTTP://Proxy.Example:8080', 'HTTP://Proxy.Example:8080'],
  ])('%j is sent as %j', (typed, sent) => {
    expect(proxyAddress(typed)).toBe(sent);
  });

  test.each([
    '',
    '   ',
    'socks5://proxy.example:1080',
    'proxy.example:8080',
    'http://user:secret@proxy.example:8080',
    'http://proxy.example:8080/@',
    'http://proxy.example:8080/path',
    'http://proxy.example:8080//',
    'http://proxy.example:8080/?q=1',
    'http://proxy.example:8080?',
    'http://proxy.example:8080#top',
    'http://proxy.example:0',
    'http://proxy\\example:8080',
    'http://proxy.example:8080\u0007',
    'http://proxy.\texample:8080',
    'http://',
  ])('%j is refused', (typed) => {
    expect(proxyAddress(typed)).toBeNull();
  });
});

describe('network form', () => {
  test.each([
    [{ mode: 'direct', proxyUrl: 'junk', noProxy: 'junk' }, { policy: { mode: 'direct' } }],
    [{ mode: 'inherit', proxyUrl: '', noProxy: '' }, { policy: { mode: 'inherit' } }],
    [
      { mode: 'manual', proxyUrl: ' http://p.example:3128 ', noProxy: ' .corp, 10.0.0.0/8 ' },
      { policy: { mode: 'manual', proxy_url: 'http://p.example:3128', no_proxy: ' .corp, 10.0.0.0/8 ' } },
    ],
    [{ mode: 'manual', proxyUrl: 'http://p.example', noProxy: '' }, { policy: { mode: 'manual', proxy_url: 'http://p.example', no_proxy: '' } }],
    [{ mode: 'manual', proxyUrl: 'ftp://p.example', noProxy: '' }, { problem: 'proxy_url_invalid' }],
    [{ mode: 'manual', proxyUrl: 'http://p.example', noProxy: 'a'.repeat(4096) }, { policy: { mode: 'manual', proxy_url: 'http://p.example', no_proxy: 'a'.repeat(4096) } }],
    [{ mode: 'manual', proxyUrl: 'http://p.example', noProxy: 'a'.repeat(4097) }, { problem: 'no_proxy_too_long' }],
  ] as const)('%j gives %j', (form, expected) => {
    expect(networkPolicyOf(form)).toEqual(expected);
  });
});

describe('source names', () => {
  test.each([
    ['Atlas API', true],
    [' padded ', true],
    ['名'.repeat(60), true],
    ['😀'.repeat(60), true],
    ['x'.repeat(61), false],
    ['', false],
    ['   ', false],
    ['\u3000\u0085', false],
    ['tab\there', false],
    ['bell\u0007', false],
    ['c1\u0090', false],
  ])('%j may be used: %s', (name, usable) => {
    expect(displayNameUsable(name)).toBe(usable);
  });
});

describe('keys over plain http', () => {
  test.each([
    ['https://api.example.com/v1', false],
    ['http://127.0.0.1:8080/v1', false],
    ['http://127.8.9.10', false],
    ['http://localhost:11434', false],
    ['http://LOCALHOST', false],
    ['http://[::1]:8000', false],
    ['http://api.example.com/v1', true],
    ['http://192.168.1.20:8000', true],
    ['http://127.0.0.1.example.com', true],
  ])('%s travels in the clear: %s', (address, clear) => {
    expect(keyTravelsInClear(address)).toBe(clear);
  });
});

describe('declared reasoning capability', () => {
  const discrete = (profiles: string[], fallback?: string): ReasoningCapability => ({
    kind: 'discrete',
    parameter: 'reasoning_effort',
    profiles,
    default_profile: fallback ?? null,
  });
  const budget = (minimum: number, maximum: number, step: number): ReasoningCapability => ({
    kind: 'budget',
    parameter: 'thinking_budget',
    minimum_tokens: minimum,
    maximum_tokens: maximum,
    step_tokens: step,
  });

  test.each([
    [{ kind: 'fixed', profile: '' } as ReasoningCapability, null, null],
    [{ kind: 'toggle', parameter: 'thinking' } as ReasoningCapability, null, null],
    [discrete(['low', 'medium', 'high'], 'medium'), null, null],
    [discrete(['a.b_c-1', 'x'.repeat(64)]), null, null],
    [discrete([]), null, 'profiles_empty'],
    [discrete(Array.from({ length: 17 }, (_, index) => `p${index}`)), null, 'profiles_too_many'],
    [discrete(Array.from({ length: 16 }, (_, index) => `p${index}`)), null, null],
    [discrete(['low', 'low']), null, 'profile_repeated'],
    [discrete(['low', 'ULTRA']), null, 'profile_invalid'],
    [discrete(['low', 'x'.repeat(65)]), null, 'profile_invalid'],
    [discrete(['lo w']), null, 'profile_invalid'],
    [discrete(['低']), null, 'profile_invalid'],
    [discrete(['low'], 'high'), null, 'default_not_listed'],
    [budget(1024, 8192, 1024), 8192, null],
    [budget(1024, 8192, 1024), null, null],
    [budget(1, 4294967295, 2), null, null],
    [budget(0, 8192, 1024), null, 'budget_out_of_range'],
    [budget(1024, 4294967296, 1024), null, 'budget_out_of_range'],
    [budget(1024, 8192, 0), null, 'budget_out_of_range'],
    [budget(8192, 1024, 1024), null, 'budget_reversed'],
    [budget(1024, 16384, 1024), 8192, 'budget_above_output'],
    [budget(1024, 8000, 1024), null, 'budget_step'],
  ])('%j with declared output %s: %s', (capability, maxOutput, problem) => {
    expect(capabilityProblem(capability, maxOutput)).toBe(problem);
  });
});

describe('decimal price input', () => {
  test.each([
    ['0', 0n],
    ['1', 1000000n],
    ['1.5', 1500000n],
    ['3.75', 3750000n],
    ['0.000001', 1n],
    ['1.500000', 1500000n],
    ['007', 7000000n],
    [`${'0'.repeat(26)}1`, 1000000n],
    ['18446744073709.551615', 18446744073709551615n],
  ])('%s is %s micros', (typed, micros) => {
    expect(parseDecimalPrice(typed)).toBe(micros);
  });

  test.each([
    '',
    '.5',
    '.',
    '1.',
    '1.2.3',
    '1..5',
    '0.0000001',
    '1.2345678',
    '+1',
    '-1',
    '1e6',
    '1,5',
    '1_000',
    ' 1',
    '1 ',
    '１',
    `${'0'.repeat(27)}1`,
    '18446744073709.551616',
    '18446744073710',
    '9'.repeat(23),
  ])('%j is refused', (typed) => {
    expect(parseDecimalPrice(typed)).toBeNull();
  });

  test.each([
    [0n, '0'],
    [1n, '0.000001'],
    [1500000n, '1.5'],
    [-1250000n, '-1.25'],
    [18446744073709551615n, '18446744073709.551615'],
  ])('%s micros read %s', (micros, shown) => {
    expect(microsText(micros)).toBe(shown);
  });
});

describe('key budget editor', () => {
  const base: BudgetForm = {
    currency: 'USD',
    amount: '50',
    renews: true,
    period: 'monthly',
    mode: 'accumulate',
    anchor: '2026-01-31T09:30',
    timezone: 'Europe/Berlin',
    cap: '100',
  };

  test.each([
    [{}, null],
    [{ renews: false, anchor: '', timezone: '', cap: '' }, null],
    [{ mode: 'reset', cap: '' }, null],
    [{ cap: '50' }, null],
    [{ currency: 'usd' }, 'currency'],
    [{ currency: 'US' }, 'currency'],
    [{ amount: '-5' }, 'amount'],
    [{ amount: '1.0000001' }, 'amount'],
    [{ anchor: '2026-02-30T09:30' }, 'anchor'],
    [{ anchor: '2026-01-31T24:00' }, 'anchor'],
    [{ anchor: '2026-01-31 09:30' }, 'anchor'],
    [{ timezone: '' }, 'timezone'],
    [{ timezone: ' Europe/Berlin' }, 'timezone'],
    [{ cap: '' }, 'cap'],
    [{ cap: '49.999999' }, 'cap_below_amount'],
  ] as const)('%j: %s', (change, problem) => {
    const result = budgetPolicyOf({ ...base, ...change });
    expect('problem' in result ? result.problem : null).toBe(problem);
  });

  test('the policy is written with the anchor at 00 seconds, no cap under reset, amounts exact', () => {
    expect(writeJson(budgetPolicyOf({ ...base, amount: '18446744073709.551615', cap: '18446744073709.551615' }))).toBe(
      '{"policy":{"currency":"USD","amount_micros":18446744073709551615,"renewal":{"period":"monthly","mode":"accumulate","anchor_local":"2026-01-31T09:30:00","timezone":"Europe/Berlin","balance_cap_micros":18446744073709551615}}}',
    );
    expect(budgetPolicyOf({ ...base, mode: 'reset', cap: '7' })).toEqual({
      policy: {
        currency: 'USD',
        amount_micros: 50000000,
        renewal: {
          period: 'monthly',
          mode: 'reset',
          anchor_local: '2026-01-31T09:30:00',
          timezone: 'Europe/Berlin',
          balance_cap_micros: null,
        },
      },
    });
    expect(budgetPolicyOf({ ...base, renews: false })).toEqual({
      policy: { currency: 'USD', amount_micros: 50000000, renewal: null },
    });
  });
});

describe('the keys a budget holds', () => {
  const keys = [{ key_id: 'key-1' }, { key_id: 'key-2' }];
  test.each<[string, Record<string, string> | null, readonly { key_id: string }[], unknown]>([
    ['both keys of the source bound to it', { 'key-1': 'team', 'key-2': 'team' }, keys, 2],
    ['a bound key removed since the read', { 'key-1': 'team', 'key-2': 'team' }, [{ key_id: 'key-2' }], 1],
    ['a key bound to another budget', { 'key-1': 'team', 'key-2': 'trial' }, keys, 1],
    ['no bindings named: the read\'s own count', null, keys, 5],
  ])('%s', (_case, bindings, present, count) => {
    expect(budgetKeyCount('team', bindings, present, 5)).toBe(count);
  });
});
