// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, beforeEach, expect, test } from 'vitest';

import { SetupChecklist } from './areas/home/checklist';
import {
  type KeptHome,
  buildDrawing,
  drawingOf,
  keepHome,
  keptHomeItem,
  keptHomeTakenOver,
  placeKeptHome,
  readKeptHome,
  showsKeptHome,
} from './kept-home';

const build = '/assets/index-abc.js';
let root: HTMLElement;

beforeEach(() => {
  document.documentElement.lang = 'en';
  history.replaceState(null, '', '/');
  root = document.createElement('div');
  root.id = 'root';
  document.body.append(root);
});

afterEach(() => {
  render(null, root);
  document.body.replaceChildren();
  localStorage.clear();
});

// The root as Home draws it with its data: the content area and the page's sections, each ready.
function homeShown(sectionStatus = 'ready'): void {
  root.innerHTML =
    '<main id="content" data-area="home"><div class="area" data-area="home">' +
    `<section id="recent-sessions" class="card" data-status="${sectionStatus}"><h2>Recent</h2>` +
    '<small>Claude Code · </small><small>2 May</small></section>' +
    '<section id="service" class="card"><p>Ready</p></section></div></main>';
}

const stored = (): KeptHome | null => readKeptHome(localStorage.getItem(keptHomeItem));

test('a drawing is built again node for node: each text as it was, a text holding markup still a text', () => {
  const text = '<img src=x onerror="alert(1)"> & "quoted"';
  root.append('a', '', 'b');
  const line = document.createElement('p');
  line.setAttribute('data-session', 'sess-1');
  line.append(text, document.createElement('br'));
  root.append(line);
  const drawing = drawingOf(root);
  const again = document.createElement('div');
  expect(buildDrawing(again, JSON.parse(JSON.stringify(drawing)))).toBe(true);
  expect(again.childNodes.length).toBe(4);
  expect(Array.from(again.childNodes, (node) => node.nodeName)).toEqual(['#text', '#text', '#text', 'P']);
  expect(again.querySelector('p')?.firstChild?.textContent).toBe(text);
  expect(again.querySelector('img')).toBeNull();
  expect(drawingOf(again)).toEqual(drawing);
});

test.each<[string, unknown[]]>([
  ['a script', [['script', {}, 'alert(1)']]],
  ['an event handler', [['p', { onclick: 'alert(1)' }]]],
  ['a style attribute', [['p', { style: 'color: red' }]]],
  ['a node of no known form', [['p', 'class']]],
])('a drawing with %s is not built at all', (_name, drawing) => {
  const parent = document.createElement('div');
  expect(buildDrawing(parent, drawing as never)).toBe(false);
  expect(parent.childNodes.length).toBe(0);
});

test('Home with its data is kept, with a part the first frame does not draw kept as its stand-in', () => {
  homeShown();
  keepHome(build, (element) => (element.id === 'service' ? ['div', { 'data-after-first-frame': 'service' }] : null));
  const kept = stored();
  expect(kept?.build).toBe(build);
  expect(kept?.lang).toBe('en');
  const again = document.createElement('div');
  buildDrawing(again, kept?.drawing ?? []);
  expect(again.querySelector('#recent-sessions small')?.textContent).toBe('Claude Code · ');
  expect(again.querySelector('#service')).toBeNull();
  expect(again.querySelector('[data-after-first-frame="service"]')).not.toBeNull();
});

test.each<[string, () => void]>([
  ['a section still loading', () => homeShown('loading')],
  ['a section that failed', () => homeShown('failed')],
  ['another area', () => {
    homeShown();
    history.replaceState(null, '', '/models');
  }],
  ['a kept drawing not yet taken over', () => {
    homeShown();
    root.dataset['kept'] = 'shown';
  }],
  ['a dialog open', () => {
    homeShown();
    root.insertAdjacentHTML('beforeend', '<div role="dialog"></div>');
  }],
])('nothing is kept with %s', (_name, arrange) => {
  arrange();
  keepHome(build);
  expect(stored()).toBeNull();
});

// What the early script finds, and whether it puts the drawing into the root.
test.each<[string, Partial<KeptHome> | string, string, boolean]>([
  ['the same build and language, on Home', {}, '/', true],
  ['the same, at Home\'s own path', {}, '/home', true],
  ['another build', { build: '/assets/index-old.js' }, '/', false],
  ['another language', { lang: 'zh-CN' }, '/', false],
  ['another area', {}, '/models', false],
  ['a damaged entry', '{"build":', '/', false],
  ['a drawing with a script', { drawing: [['script', {}, 'alert(1)']] }, '/', false],
])('a drawing kept: %s', (_name, change, path, placed) => {
  homeShown();
  const drawing = drawingOf(root);
  root.replaceChildren();
  const record = typeof change === 'string' ? change : JSON.stringify({ build, lang: 'en', drawing, ...change });
  localStorage.setItem(keptHomeItem, record);
  expect(placeKeptHome(root, build, path)).toBe(placed);
  expect(showsKeptHome()).toBe(placed);
  expect(root.getAttribute('aria-busy')).toBe(placed ? 'true' : null);
  expect(root.querySelector('#recent-sessions') !== null).toBe(placed);
  keptHomeTakenOver();
  expect(showsKeptHome()).toBe(false);
  expect(root.dataset['kept']).toBe(placed ? 'taken-over' : undefined);
  expect(root.hasAttribute('aria-busy')).toBe(false);
});

// The page's first drawing over a kept drawing made with other answers: the elements kept are drawn into,
// and what stands is what a drawing of this start's answers alone shows, attributes and texts alike.
test('the first drawing over a kept drawing shows this start\'s answers', () => {
  const steps = (state: string) =>
    (['service', 'source', 'agent', 'plan'] as const).map((name) => ({ name, state }) as never);
  const before = document.createElement('div');
  render(<SetupChecklist steps={steps('open')} />, before);
  const drawing = drawingOf(before);
  render(null, before);
  const fresh = document.createElement('div');
  render(<SetupChecklist steps={steps('done')} />, fresh);

  buildDrawing(root, drawing);
  const kept = root.firstElementChild;
  render(<SetupChecklist steps={steps('done')} />, root);
  expect(root.innerHTML).toBe(fresh.innerHTML);
  // The kept elements themselves were drawn into.
  expect(root.firstElementChild).toBe(kept);
  render(null, fresh);
});
