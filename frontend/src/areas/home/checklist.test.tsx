// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import { type ChecklistStep, SetupChecklist } from './checklist';

afterEach(() => {
  render(null, document.body);
  document.documentElement.lang = 'en';
});

// Each step reads as a sentence with its state after it, never the state run into the sentence; a service
// not known to run is not said to be running.
test.each<[string, ChecklistStep, string]>([
  ['en', { name: 'service', state: 'slow' }, 'The local service: Slow to answer'],
  ['en', { name: 'service', state: 'unknown' }, 'The local service: Not known yet'],
  ['en', { name: 'service', state: 'done' }, 'The local service is running: Done'],
  ['en', { name: 'plan', state: 'unknown' }, 'A plan is published: Not known yet'],
  ['zh-CN', { name: 'service', state: 'stopped' }, '本地服务：已停止'],
])('%s: %j', (lang, step, text) => {
  document.documentElement.lang = lang;
  render(<SetupChecklist steps={[step]} />, document.body);
  expect(document.querySelector('#setup-checklist li')?.textContent).toBe(text);
});
