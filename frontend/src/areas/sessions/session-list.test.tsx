// @vitest-environment happy-dom
import { render } from 'preact';
import { expect, test } from 'vitest';

import { fakeBridge, settle, until } from '../agents/fake-bridge';
import { readFirstPageAtMove } from './first-page';
import { SessionList, SessionRows } from './session-list';
import { formatDateTime } from '../../format';
import { type SessionRow, noticeForList } from './sessions-rules';

// The list is drawn as text at 200 rows. Its speed is the desktop benchmark's to judge (the goal is under
// 100 ms in the window); the time here is only printed, since a busy test machine can be slow at any bound.
test('200 session rows are drawn as text', async () => {
  const rows: SessionRow[] = Array.from({ length: 200 }, (_, index) => ({
    id: `session-${index}`,
    title: index === 0 ? '<img src=x onerror=alert(1)>' : `Session ${index}`,
    agent: 'codex',
    plan: null,
    model: 'model-a',
    outcome: 'completed',
    when: 1_700_000_000_000 + index,
  }));
  // A first drawing warms the modules up; the second, into a fresh element, is the one measured.
  const warm = document.createElement('div');
  render(<SessionRows rows={rows} />, warm);
  render(null, warm);
  const host = document.createElement('div');
  document.body.append(host);
  const started = performance.now();
  render(<SessionRows rows={rows} />, host);
  const elapsed = performance.now() - started;
  console.info(`drew the first frame of 200 session rows in ${elapsed.toFixed(1)} ms`);
  // The rows in view come first; every row is drawn once that frame is.
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done)));
  expect(host.querySelectorAll('li')).toHaveLength(200);
  expect(host.querySelectorAll('li[aria-hidden]')).toHaveLength(0);
  expect(host.querySelector('img')).toBeNull();
  expect(host.querySelector('li strong')?.textContent).toBe('<img src=x onerror=alert(1)>');
  render(null, host);
  host.remove();
});

// The whole list as the area opens it: from the first drawing to the 200th row, with a bridge that answers
// at once, so that what is measured is the page's own work (the read is started without waiting for a
// frame). A click anywhere in a row's link opens that session.
test('the list reads once and draws 200 rows; a row opens its session', async () => {
  const items = Array.from({ length: 200 }, (_, index) => `{"session_id":"session-${index}","title":"Session ${index}","agent_id":"codex","last_activity_ms":${1_700_000_000_000 + index}}`);
  const sent = fakeBridge({ observation_read: `{"items":[${items.join(',')}],"next_cursor":null}` });
  window.history.replaceState(null, '', '/sessions');
  const host = document.createElement('div');
  document.body.append(host);
  const started = performance.now();
  render(<SessionList plans={new Map()} />, host);
  await until(() => host.querySelectorAll('#session-list li').length === 200);
  const elapsed = performance.now() - started;
  console.info(`opened the list and drew 200 session rows in ${elapsed.toFixed(1)} ms`);
  expect(sent.map(([command]) => command)).toEqual(['observation_read']);

  for (const [target, path] of [
    ['li[data-session="session-7"] a', '/sessions/session-7'],
    ['li[data-session="session-42"] strong', '/sessions/session-42'],
  ] as const) {
    window.history.replaceState(null, '', '/sessions');
    const clicked = new MouseEvent('click', { bubbles: true, cancelable: true });
    host.querySelector(target)?.dispatchEvent(clicked);
    expect(window.location.pathname).toBe(path);
    expect(clicked.defaultPrevented).toBe(true);
  }
  // A click beside the links changes nothing.
  window.history.replaceState(null, '', '/sessions');
  host.querySelector('li[data-session="session-7"] small')?.dispatchEvent(new MouseEvent('click', { bubbles: true }));
  expect(window.location.pathname).toBe('/sessions');
  render(null, host);
  host.remove();
  delete window.__NORVANE__;
});

// The list's first page is asked for at the move to the list, before the area's code has come and it is
// drawn; the list drawn once the code is there takes that read. A list drawn later than the task after the
// code came asks again (what it shows is its own read's answer); a move to another of the area's pages, or
// one while the start-up screen is shown, asks nothing ahead.
test.each<[string, string, boolean, 'with the code' | 'before the code' | 'after the code', number, string]>([
  ['drawn as soon as the code is there', '/sessions', true, 'with the code', 1, 'Read at the move'],
  ['drawn while the code is on its way', '/sessions', true, 'before the code', 1, 'Read at the move'],
  ['not drawn once the code was there', '/sessions', true, 'after the code', 2, 'Read by the list'],
  ['on the analysis page', '/sessions/analysis', true, 'with the code', 1, 'Read by the list'],
  ['while the start-up screen is shown', '/sessions', false, 'with the code', 1, 'Read by the list'],
])('the first page read at a move: %s', async (_name, path, areasShown, drawnWhen, reads, shown) => {
  const page = (title: string) => JSON.stringify({ items: [{ session_id: 's1', title }], next_cursor: null });
  const answers = { observation_read: page('Read at the move') };
  const sent = fakeBridge(answers);
  let codeCame = () => {};
  const code = new Promise<void>((resolve) => (codeCame = resolve));
  readFirstPageAtMove(path, areasShown, () => code);
  const atMove = sent.filter(([command]) => command === 'observation_read').length;
  answers.observation_read = page('Read by the list');
  await settle();
  if (drawnWhen !== 'before the code') {
    codeCame();
    await code;
  }
  if (drawnWhen === 'after the code') await settle();
  const host = document.createElement('div');
  document.body.append(host);
  render(<SessionList plans={new Map()} />, host);
  codeCame();
  await until(() => host.querySelector('#session-list li strong') !== null);
  expect(atMove).toBe(areasShown && path === '/sessions' ? 1 : 0);
  expect(sent.filter(([command]) => command === 'observation_read')).toHaveLength(reads);
  expect(new Set(sent.map(([, args]) => JSON.parse(args).request.intent.query.limit))).toEqual(new Set([50]));
  expect(host.querySelector('#session-list li strong')?.textContent).toBe(shown);
  render(null, host);
  host.remove();
  delete window.__NORVANE__;
});

test('after a deletion the list says once that the session was deleted', async () => {
  fakeBridge({ observation_read: '{"items":[],"next_cursor":null}' });
  const host = document.createElement('div');
  document.body.append(host);
  noticeForList('deleted');
  render(<SessionList plans={new Map()} />, host);
  await until(() => host.querySelector('#sessions-empty') !== null);
  expect(host.querySelector('#delete-result')?.textContent).toBe('The session was deleted.');
  render(null, host);
  render(<SessionList plans={new Map()} />, host);
  await until(() => host.querySelector('#sessions-empty') !== null);
  expect(host.querySelector('#delete-result')).toBeNull();
  render(null, host);
  host.remove();
});

// "Load more" adds the next page's sessions after those shown, leaving out the ones already shown. A first
// page that lists a session twice shows it once.
const listed = (host: Element) => [...host.querySelectorAll('#session-list li')].map((row) => row.getAttribute('data-session'));

test.each<[string, string[], string[], string[]]>([
  ['a page that repeats some shown sessions', ['s1', 's2', 's3'], ['s3', 's4', 's2', 's5'], ['s1', 's2', 's3', 's4', 's5']],
  ['a page of shown sessions only', ['s1', 's2', 's3'], ['s2', 's1'], ['s1', 's2', 's3']],
  ['a page that repeats one of its own sessions', ['s1', 's2', 's3'], ['s4', 's1', 's4', 's5', 's4'], ['s1', 's2', 's3', 's4', 's5']],
  ['a first page that lists a session twice', ['s1', 's2', 's1', 's3', 's2'], ['s4', 's2'], ['s1', 's2', 's3', 's4']],
])('load more: %s', async (_name, first, next, shown) => {
  const page = (ids: string[], cursor: string | null) =>
    JSON.stringify({ items: ids.map((id) => ({ session_id: id, title: `Title ${id}` })), next_cursor: cursor });
  const answers = { observation_read: page(first, 'c2') };
  fakeBridge(answers);
  const host = document.createElement('div');
  document.body.append(host);
  render(<SessionList plans={new Map()} />, host);
  await until(() => host.querySelector('#sessions-more') !== null);
  await until(() => listed(host).join() === [...new Set(first)].join());
  answers.observation_read = page(next, null);
  (host.querySelector('#sessions-more') as HTMLButtonElement).click();
  // The read is over once neither the button nor the words saying it is under way are shown.
  await until(() => host.querySelector('#sessions-more') === null && host.querySelector('#sessions p:not([class])') === null);
  expect(listed(host)).toEqual(shown);
  expect([...host.querySelectorAll('#session-list li strong')].map((title) => title.textContent)).toEqual(shown.map((id) => `Title ${id}`));
  render(null, host);
  host.remove();
  delete window.__NORVANE__;
});

// A row's line under its title: the names, the model, the outcome and the time, each after a " · " when
// something comes before it; a model the page has a name for shows the name, another its id as code; an
// outcome the page has no words for shows the daemon's own, marked as supplied.
test.each([
  [{ agent: 'codex', model: 'model-a', outcome: 'succeeded' }, new Map(), 'codex · model-a · Succeeded · ', ['span', 'code']],
  [{ model: 'model-a', outcome: 'paused_by_user' }, new Map([['model-a', 'Model A']]), 'Model A · Paused by user · ', ['span', 'span']],
  [{ outcome: 'failed' }, new Map(), 'Failed · ', []],
  [{ agent: 'codex' }, new Map(), 'codex · ', ['span']],
  [{}, new Map(), '', []],
] as const)('row line %j', (parts, models, start, elements) => {
  const row: SessionRow = { id: 'session-1', title: 'One', agent: null, plan: null, model: null, outcome: null, when: 1_700_000_000_000, ...parts };
  const host = document.createElement('div');
  render(<SessionRows rows={[row]} models={models} />, host);
  const line = host.querySelector('li small');
  expect(line?.textContent?.startsWith(start)).toBe(true);
  expect(line?.textContent?.endsWith(formatDateTime(row.when))).toBe(true);
  expect([...(line?.children ?? [])].map((each) => each.tagName.toLowerCase())).toEqual(elements);
  render(null, host);
});
