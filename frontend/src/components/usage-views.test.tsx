// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../testing/shown';
import { LosslessNumber } from '../client/json';
import { formatDateTime } from '../format';
import { BarChart, SessionTable, UsageFigures, requestsByDay, sessionSummaries, usageFigures } from './usage-views';

const week = {
  period: 'seven_days',
  requests: 138,
  sessions: 24,
  input_tokens: 1284000,
  output_tokens: new LosslessNumber('212500'),
  estimated_cost: { amount: '4.87', currency: 'USD' },
  saved_against_reference: { amount: '2.15', currency: 'USD' },
};

test('a value read reads as labelled figures in a fixed order', () => {
  expect(usageFigures(week).map((figure) => [figure.label, figure.value])).toEqual([
    ['Requests', '138'],
    ['Sessions', '24'],
    ['Input tokens', '1.28\u00a0M'],
    ['Output tokens', '213K'.replace('K', '\u00a0K')],
    ['Estimated cost', '$4.87'],
    ['Saved against the reference', '$2.15'],
  ]);
  expect(usageFigures(null)).toEqual([]);
});

test('in Chinese the figures show no key, no JSON and no English word', () => {
  document.documentElement.lang = 'zh-CN';
  const root = shown(<UsageFigures value={{ ...week, cache_hits: 3 }} />);
  const outsideFold = [...root.querySelectorAll('p, .figure dt')].map((element) => element.textContent).join(' ');
  expect(outsideFold).toBe('最近七天 请求 会话 输入词元 输出词元 估算费用 相对参考模型节省');
  expect(root.querySelector('[data-fact="input_tokens"]')?.textContent).toBe('128万');
  expect(root.querySelector('details')?.textContent).toContain('Cache hits');
});

const listed = {
  items: [
    { session_id: 's1', title: 'Fix the parser', agent_id: 'agent_claude_default', plan_id: 'plan-main', native_model: 'brook-2',
      started_at_ms: Date.UTC(2025, 11, 16, 12), request_count: 3, model_switches: 0, estimated_cost: { amount: '0.05', currency: 'USD' } },
    { session_id: 's2', agent_id: 'agent_unknown', started_at_ms: Date.UTC(2025, 11, 16, 13), request_count: 4 },
    { session_id: 's3', started_at_ms: Date.UTC(2025, 11, 14, 12), request_count: new LosslessNumber('5') },
    { title: 'no id' },
  ],
  next_cursor: null,
};

test('sessions are shown by title, agent and plan by name, with no id in a tooltip', () => {
  const sessions = sessionSummaries(listed);
  expect(sessions.map((session) => session.title)).toEqual(['Fix the parser', null, null]);
  const root = shown(<SessionTable sessions={sessions} plans={new Map([['plan-main', 'Main']])} />);
  const first = [...root.querySelectorAll('tbody tr')[0]!.querySelectorAll('td')].map((cell) => cell.textContent);
  expect(first[0]).toBe('Fix the parser');
  // A session without a title is named by its time, never by its id.
  expect(root.querySelectorAll('tbody tr')[1]!.querySelector('td')?.textContent).toBe(
    `Session of ${formatDateTime(Date.UTC(2025, 11, 16, 13))}`,
  );
  expect(first.slice(1, 4)).toEqual(['Claude Code', 'Main', 'brook-2']);
  expect(first.slice(5)).toEqual(['3', '0', '$0.05']);
  expect(root.querySelector('[title]')).toBeNull();
  const second = [...root.querySelectorAll('tbody tr')[1]!.querySelectorAll('td')].map((cell) => cell.textContent);
  expect(second.slice(1, 4)).toEqual(['agent_unknown', '—', '—']);
});

test('requests are summed by day, oldest first, and drawn as one bar a day', () => {
  const bars = requestsByDay(listed.items);
  expect(bars.map((bar) => bar.value)).toEqual([5, 7]);
  const root = shown(<BarChart id="chart" title="Requests by day" bars={bars} />);
  expect(root.querySelectorAll('rect')).toHaveLength(2);
  expect(root.querySelector('title')?.textContent).toMatch(/^Dec 1[45]: 5$/);
});

test('a single bar is no series and draws nothing', () => {
  const root = shown(<BarChart id="chart" title="x" bars={[{ label: 'a', value: 1, text: '1' }]} />);
  expect(root.innerHTML).toBe('');
});
