import { describe, expect, test } from 'vitest';

import { type PageSettings, readSettings } from './page-settings';

describe('stored page settings', () => {
  const cases: [string, string | null, string | undefined, PageSettings][] = [
    ['nothing stored, an English system', null, 'en-US', { language: 'en', theme: 'system' }],
    ['nothing stored, a Chinese system', null, 'zh-TW', { language: 'zh', theme: 'system' }],
    ['nothing stored, no system language', null, undefined, { language: 'en', theme: 'system' }],
    ['both stored', '{"language":"zh","theme":"dark"}', 'en-US', { language: 'zh', theme: 'dark' }],
    ['English chosen on a Chinese system', '{"language":"en"}', 'zh-CN', { language: 'en', theme: 'system' }],
    ['unknown values take their defaults', '{"language":"fr","theme":"blue"}', 'en', { language: 'en', theme: 'system' }],
    ['a damaged entry counts as none', '{"language":', 'zh-CN', { language: 'zh', theme: 'system' }],
    ['a value that is not a record', '"zh"', 'en', { language: 'en', theme: 'system' }],
  ];
  test.each(cases)('%s', (_name, stored, preferred, expected) => {
    expect(readSettings(stored, preferred)).toEqual(expected);
  });
});
