import { afterEach, describe, expect, test, vi } from 'vitest';

import { type FailureCodeGroup, failureCodeGroups } from './failure-codes';
import { failureMessage } from './failure-messages';
import { failureCodeTexts } from './messages/codes';
import { type Language, messageTables } from './texts';

// How each group's codes reach the page: the daemon's in its reply envelope, the control connection's as a
// transport failure, the diagnostic log's as a bare string, every other as a native failure.
function failureOf(group: FailureCodeGroup, code: string): unknown {
  if (group === 'backend') {
    return { source: 'backend', envelope: { status: 'failed', error: { code, category: 'x', retryable: false } } };
  }
  if (group === 'connection') return { source: 'transport', failure: { code, submission: 'not_sent' } };
  if (group === 'diagnostics') return code;
  return { source: 'native', code };
}

const rows = Object.entries(failureCodeGroups).flatMap(([group, codes]) =>
  codes.map((code) => [group as FailureCodeGroup, code] as const),
);
const languages: [Language, string][] = [
  ['en', 'en'],
  ['zh', 'zh-CN'],
];

describe.each(languages)('every listed failure code in %s', (language, lang) => {
  afterEach(() => vi.unstubAllGlobals());

  test.each(rows)('%s: %s has a sentence of its own, without the code', (group, code) => {
    vi.stubGlobal('document', { documentElement: { lang } });
    const message = failureMessage(failureOf(group, code));
    expect(message.code).toBe(code);
    expect(message.text).not.toBe(messageTables[language].failure_unknown_code);
    expect(message.text.trim()).not.toBe('');
    expect(message.text).not.toContain(code);
  });
});

describe('the code texts', () => {
  test('are written only for listed codes', () => {
    const listed = new Set<string>(Object.values(failureCodeGroups).flat());
    expect(Object.keys(failureCodeTexts.en).filter((code) => !listed.has(code))).toEqual([]);
  });

  test('hold the same codes in both languages, none of them empty', () => {
    expect(Object.keys(failureCodeTexts.zh).sort()).toEqual(Object.keys(failureCodeTexts.en).sort());
    for (const table of [failureCodeTexts.en, failureCodeTexts.zh]) {
      expect(Object.entries(table).filter(([, text]) => text.trim() === '')).toEqual([]);
    }
  });

  // A model's token is a 词元; only an access token (an agent's token, a bearer token) is a 令牌.
  test('call only access tokens "令牌" in Chinese', () => {
    const english = messageTables.en as Record<string, string>;
    const chinese = messageTables.zh as Record<string, string>;
    const mixed = Object.keys(chinese).filter(
      (key) => chinese[key]?.includes('令牌') && !key.startsWith('agents_token_') && !/bearer token|agent token/i.test(english[key] ?? ''),
    );
    expect(mixed).toEqual([]);
    const codes = Object.entries(failureCodeTexts.zh).filter(
      ([code, text]) => text.includes('令牌') && !/agent token/i.test(failureCodeTexts.en[code as keyof typeof failureCodeTexts.en]),
    );
    expect(codes).toEqual([]);
  });
});
