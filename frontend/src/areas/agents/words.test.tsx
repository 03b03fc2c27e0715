// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import '../../messages/agents';
import { messageTables } from '../../texts';
import { LiveCompletion } from './checks';

afterEach(() => {
  render(null, document.body);
  document.documentElement.lang = 'en';
});

// A live check's two sentences stand apart as each language sets sentences apart: a space after the English
// full stop, none after the Chinese one.
test.each([
  ['en', 'Live check passed. 2 of 2 model calls answered.'],
  ['zh', '真实验证通过。2 次模型调用中有 2 次得到响应。'],
])('a live check passed reads in %s %j', (language, shown) => {
  document.documentElement.lang = language;
  render(<LiveCompletion completion={{ accepted: true, scope: 'live', model_call: true, state: 'passed', call_count: 2, requested_call_count: 2 }} />, document.body);
  expect(document.querySelector('[data-live]')?.textContent).toBe(shown);
});

// One card names the management skill by one word: never the Latin "Skill" in Chinese, and never the capital
// in the middle of an English sentence.
test.each(['en', 'zh'] as const)('the agents texts in %s name the skill by one word', (language) => {
  const texts = Object.entries(messageTables[language]).filter(([key]) => key.startsWith('agents_'));
  for (const [key, text] of texts) {
    if (language === 'zh') expect(text, key).not.toMatch(/Skill/);
    else expect(text.replace(/^Skill/, ''), key).not.toMatch(/Skill/);
  }
});
