// @vitest-environment happy-dom
import { afterEach, expect, test, vi } from 'vitest';

import { formatSteps } from '../format';
import { settingsKey } from '../page-settings';
import { startFormatWarm, warmFormats } from './format-warm';

// The kinds of Intl format made while `make` runs, each with its locale.
function formatsMade(make: () => void): Set<string> {
  const made = new Set<string>();
  const kinds = ['DateTimeFormat', 'NumberFormat', 'ListFormat'] as const;
  const originals = kinds.map((kind) => Intl[kind]);
  kinds.forEach((kind, index) => {
    const Original = originals[index] as unknown as new (locale: string, options?: object) => object;
    vi.spyOn(Intl, kind).mockImplementation(function (this: unknown, locale?: unknown, options?: unknown) {
      made.add(`${kind} ${String(locale)}`);
      return new Original(locale as string, options as object);
    } as never);
  });
  try {
    make();
  } finally {
    vi.restoreAllMocks();
  }
  return made;
}

afterEach(() => {
  document.documentElement.lang = 'en';
  localStorage.clear();
  vi.unstubAllGlobals();
});

test.each([
  ['en', 'en'],
  ['zh-CN', 'zh-CN'],
])('the worker makes every kind of format the page first writes with in %s', (lang, locale) => {
  document.documentElement.lang = lang;
  const page = formatsMade(() => formatSteps().forEach((step) => step()));
  const worker = formatsMade(() => warmFormats(locale));
  expect(page.size).toBeGreaterThan(0);
  expect([...page].filter((kind) => !worker.has(kind))).toEqual([]);
});

test.each([
  [JSON.stringify({ language: 'zh', theme: 'system' }), 'en-US', '/assets/w.js?locale=zh-CN'],
  [JSON.stringify({ language: 'en', theme: 'dark' }), 'zh-CN', '/assets/w.js?locale=en'],
  [null, 'zh-TW', '/assets/w.js?locale=zh-CN'],
  [null, 'de-DE', '/assets/w.js?locale=en'],
])('with the settings %s and the system language %s the worker is started as %s', (stored, system, address) => {
  if (stored !== null) localStorage.setItem(settingsKey, stored);
  vi.spyOn(navigator, 'language', 'get').mockReturnValue(system);
  const started: string[] = [];
  vi.stubGlobal(
    'Worker',
    class {
      onerror: (() => void) | null = null;
      constructor(url: string) {
        started.push(url);
      }
    },
  );
  startFormatWarm('/assets/w.js');
  expect(started).toEqual([address]);
});

test('a page whose worker cannot start goes on without it', () => {
  vi.stubGlobal(
    'Worker',
    class {
      constructor() {
        throw new Error('refused by the policy');
      }
    },
  );
  expect(() => startFormatWarm('/assets/w.js')).not.toThrow();
});
