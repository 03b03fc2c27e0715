// @vitest-environment happy-dom
import { afterEach, expect, test } from 'vitest';

import { changedFieldText } from './feed';

afterEach(() => {
  document.documentElement.lang = 'en';
});

// The removal review names each changed default in words, never by the record's member name.
test.each([
  ['en', 'context_tokens', 'Context window'],
  ['en', 'prices:input', 'input price'],
  ['en', 'tool', 'Tools'],
  ['en', 'prices:surcharge', 'a price'],
  ['en', 'something_newer', 'other information'],
  ['zh-CN', 'context_tokens', '上下文窗口'],
  ['zh-CN', 'prices:input', '输入价格'],
  ['zh-CN', 'something_newer', '其他信息'],
])('in %s, %s reads as %s', (lang, field, text) => {
  document.documentElement.lang = lang;
  expect(changedFieldText(field)).toBe(text);
});
