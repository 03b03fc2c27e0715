import { describe, expect, test } from 'vitest';

import { codeTexts } from './messages/codes';
import { messageTables } from './texts';

// Between Chinese words the page writes full-width marks: an ASCII "?", ":", ",", "(" or ")" with a Chinese
// character (or a full-width mark) on either side, spaces aside, reads as a typo in Chinese text.
const cjk = '\\p{Script=Han}\\u3000-\\u303f\\uff00-\\uffef';
const asciiNextToChinese = new RegExp(`[${cjk}]\\s*[?:,()]|[?:,()]\\s*[${cjk}]`, 'u');

describe('Chinese texts', () => {
  test.each([
    ['是 (已连接)', true],
    ['移除: {name}', true],
    ['修改凭据?', true],
    ['主模型, 备用模型', true],
    ['是（已连接）', false],
    ['最多 {count} 次', false],
    ['URL: https://example.com', false],
  ])('%s is caught: %s', (text, caught) => {
    expect(asciiNextToChinese.test(text)).toBe(caught);
  });

  test('no text puts ASCII punctuation next to Chinese words, nor names the gateway in English', () => {
    const { connectionCodeTexts, failureCodeTexts, logFolderCodeTexts } = codeTexts();
    const texts = [
      ...Object.entries(messageTables.zh),
      ...Object.entries(failureCodeTexts.zh),
      ...Object.entries(logFolderCodeTexts.zh),
      ...Object.entries(connectionCodeTexts.zh),
    ];
    const offending = texts.filter(([, text]) => asciiNextToChinese.test(text) || /Gateway/.test(text));
    expect(offending).toEqual([]);
  });
});
