import { afterEach, describe, expect, test, vi } from 'vitest';

import { type CodeWords, type FailureCodeGroup, failureCodeGroups, failureCodeTable } from './failure-codes';
import { failureMessage } from './failure-messages';
import { codeTexts } from './messages/codes';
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

const placeholders = (text: string) => [...text.matchAll(/\{(\w+)\}/g)].map((match) => match[1]).sort();

describe('the code texts', () => {
  const written = (words: CodeWords) =>
    Array.isArray(words) ? [words] : 'withFolder' in words ? [words.words, words.withFolder] : [];
  const pairs = Object.entries(failureCodeTable).flatMap(([group, codes]) =>
    Object.entries(codes as Record<string, CodeWords>).flatMap(([code, words]) =>
      written(words).map((pair) => [`${group}: ${code}`, pair[0], pair[1]] as const),
    ),
  );

  test('are written in both languages with the same placeholders, none of them empty', () => {
    const faulty = pairs.filter(
      ([, english, chinese]) =>
        english.trim() === '' || chinese.trim() === '' || placeholders(english).join() !== placeholders(chinese).join(),
    );
    expect(faulty.map(([where]) => where)).toEqual([]);
  });

  // The page reads a code's words by the code alone, so outside the connection's own names (told apart by
  // where they come from) a code stands in one group only.
  test('list each code once outside the connection group', () => {
    const codes = Object.entries(failureCodeGroups).flatMap(([group, listed]) => (group === 'connection' ? [] : listed));
    expect(codes.filter((code, index) => codes.indexOf(code) !== index)).toEqual([]);
  });

  // Only a log code's text for a known folder names the folder.
  test('name the folder only where the folder is known', () => {
    const named = pairs.filter(([, english]) => english.includes('{folder}')).map(([where]) => where);
    const withFolder = Object.entries(failureCodeTable).flatMap(([group, codes]) =>
      Object.entries(codes as Record<string, CodeWords>)
        .filter(([, words]) => !Array.isArray(words) && 'withFolder' in words)
        .map(([code]) => `${group}: ${code}`),
    );
    expect(named.sort()).toEqual(withFolder.sort());
  });

  // A model's token is a 词元; only an access token (an agent's token, a bearer token) is a 令牌.
  test('call only access tokens "令牌" in Chinese', () => {
    const english = messageTables.en as Record<string, string>;
    const chinese = messageTables.zh as Record<string, string>;
    const mixed = Object.keys(chinese).filter(
      (key) => chinese[key]?.includes('令牌') && !key.startsWith('agents_token_') && !/bearer token|agent token/i.test(english[key] ?? ''),
    );
    expect(mixed).toEqual([]);
    const { failureCodeTexts } = codeTexts();
    const codes = Object.entries(failureCodeTexts.zh).filter(
      ([code, text]) => text.includes('令牌') && !/agent token/i.test(failureCodeTexts.en[code as keyof typeof failureCodeTexts.en]),
    );
    expect(codes).toEqual([]);
  });
});

// The codes the desktop itself names in its sources: the constants its commands return and the codes they
// build failures from. Each must be in the table, and so have its words in both languages (the test above).
describe('the desktop\'s own codes', () => {
  // Upper-case constants of the desktop's sources that never reach the page: environment variables, and
  // the bundled sidecar manifest's findings, which end the start before any page is shown.
  const notForThePage = new Set([
    'NORVANE_ALLOW_CORE_DUMP',
    'NORVANE_RESTART_CHILDREN',
    'NORVANE_RESTART_LOG',
    'NORVANE_RESTART_WINDOW',
    'NORVANE_START_TRACE',
    'WEBKIT_DISABLE_DMABUF_RENDERER',
    'BUNDLED_CPA_MANIFEST_INVALID',
    'BUNDLED_CPA_TARGET_UNAVAILABLE',
  ]);
  const sources = import.meta.glob<string>(
    ['../../apps/**/*.{cpp,hpp}', '../../libs/**/*.{cpp,hpp}', '!../../**/tests/**', '!../../**/window_tests/**'],
    { query: '?raw', import: 'default', eager: true },
  );
  const named = new Set<string>();
  for (const text of Object.values(sources)) {
    const found = [
      ...text.matchAll(/constexpr (?:char \w+\[\]|std::string_view \w+) *= *"([A-Z][A-Z0-9_]+)"/g),
      ...text.matchAll(/DesktopFailure::from\("([A-Z][A-Z0-9_]+)"\)/g),
    ];
    for (const match of found) if (match[1] !== undefined && !notForThePage.has(match[1])) named.add(match[1]);
  }

  test('are read from the sources', () => {
    expect(Object.keys(sources).some((path) => path.endsWith('commands/frame.hpp'))).toBe(true);
    expect(named.has('RESIDENT_UNAVAILABLE')).toBe(true);
    expect(named.has('OPERATION_IN_PROGRESS')).toBe(true);
  });

  test('are all in the table', () => {
    const listed = new Set<string>(Object.values(failureCodeGroups).flat());
    expect([...named].filter((code) => !listed.has(code)).sort()).toEqual([]);
  });
});
