// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import { SessionRows } from '../areas/sessions/session-list';
import type { SessionRow } from '../areas/sessions/sessions-rules';
import { WindowedList } from './windowed-list';

// The page has no layout here: the scrolling box is given a height of 600 pixels, the list stands 100
// pixels below its top, and rows are as high as `rowHeight` says (none: not measured).
function scrollingBox(rowHeight: (row: Element) => number = () => 0) {
  const box = document.createElement('div');
  box.style.overflowY = 'auto';
  Object.defineProperty(box, 'clientHeight', { value: 600 });
  box.getBoundingClientRect = () => new DOMRect(0, 0, 800, 600);
  document.body.append(box);
  const rectOf = Element.prototype.getBoundingClientRect;
  Element.prototype.getBoundingClientRect = function (this: Element) {
    if (this.id === 'session-list' || this.id === 'fixed-list') return new DOMRect(0, 100 - box.scrollTop, 800, 0);
    if (this.tagName === 'LI' && this.hasAttribute('data-index')) return new DOMRect(0, 0, 800, rowHeight(this));
    return rectOf.call(this);
  };
  restore = () => {
    Element.prototype.getBoundingClientRect = rectOf;
    render(null, box);
    box.remove();
  };
  const scrollTo = (top: number) => {
    box.scrollTop = top;
    box.dispatchEvent(new Event('scroll'));
  };
  return { box, scrollTo };
}

let restore = () => {};
afterEach(() => restore());

const sessions = (count: number): SessionRow[] =>
  Array.from({ length: count }, (_, index) => ({
    id: `session-${index}`,
    title: `Session ${index}`,
    agent: 'codex',
    plan: null,
    model: null,
    outcome: 'completed',
    when: 1_700_000_000_000 - index * 60_000,
  }));

// The height the session list takes for a row not yet measured: one line of text and the row's padding.
const rowEstimate = 38;

const drawnRows = (box: Element) => [...box.querySelectorAll('li[data-index]')];
const drawnIndexes = (box: Element) => drawnRows(box).map((row) => Number(row.getAttribute('data-index')));
const gaps = (box: Element) => [...box.querySelectorAll('li[aria-hidden="true"]')].map((gap) => parseFloat((gap as HTMLElement).style.height));

test('20,000 session rows draw a window of them, move with the scroll and keep it when more are added', async () => {
  const { box, scrollTo } = scrollingBox();
  const rows = sessions(20_000);
  render(<SessionRows rows={rows} />, box);

  // At the top: the rows in view and a viewport's height below, in a list that tells its full length.
  const top = drawnIndexes(box);
  expect(top[0]).toBe(0);
  expect(top.length).toBeGreaterThan(600 / rowEstimate);
  expect(top.length).toBeLessThan(100);
  const firstRow = drawnRows(box)[0];
  expect(firstRow.getAttribute('aria-posinset')).toBe('1');
  expect(firstRow.getAttribute('aria-setsize')).toBe('20000');
  expect(firstRow.getAttribute('data-session')).toBe('session-0');
  expect(firstRow.querySelector('strong')?.textContent).toBe('Session 0');
  // What is not drawn stands in at its height, so the list is as tall as with every row drawn.
  expect(gaps(box)).toEqual([(20_000 - top.length) * rowEstimate]);

  // Scrolled half-way: the rows at that place, one viewport either side, and nothing from the top.
  const middle = 100 + 10_000 * rowEstimate;
  scrollTo(middle);
  await Promise.resolve();
  const moved = drawnIndexes(box);
  expect(moved).toContain(10_000);
  expect(moved).toContain(10_000 + Math.floor(600 / rowEstimate));
  expect(moved[0]).toBeGreaterThanOrEqual(10_000 - Math.ceil(600 / rowEstimate) - 1);
  expect(moved).not.toContain(0);
  expect(box.querySelector('li[data-session="session-10000"]')?.getAttribute('aria-posinset')).toBe('10001');
  expect(moved).toEqual(Array.from({ length: moved.length }, (_, at) => moved[0] + at));
  expect(gaps(box)[0]).toBe(moved[0] * rowEstimate);

  // Fifty more rows at the end: the same place in view, the same rows drawn, the list longer.
  render(<SessionRows rows={[...rows, ...sessions(20_050).slice(20_000)]} />, box);
  await Promise.resolve();
  expect(box.scrollTop).toBe(middle);
  expect(drawnIndexes(box)).toEqual(moved);
  expect(drawnRows(box)[0].getAttribute('aria-setsize')).toBe('20050');
  expect(gaps(box)[1]).toBe((20_050 - moved[moved.length - 1] - 1) * rowEstimate);
});

test('a focused row stays drawn when it is scrolled far out of view', async () => {
  const { box, scrollTo } = scrollingBox();
  render(<SessionRows rows={sessions(5_000)} />, box);
  const link = box.querySelector<HTMLAnchorElement>('li[data-session="session-3"] a');
  link?.focus();
  expect(document.activeElement).toBe(link);
  scrollTo(100 + 4_000 * rowEstimate);
  await Promise.resolve();
  const drawn = drawnIndexes(box);
  expect(drawn[0]).toBe(3);
  expect(drawn[1]).toBeGreaterThan(3_900);
  expect(box.querySelector('li[data-session="session-3"] a')).toBe(link);
  expect(document.activeElement).toBe(link);
  // Its place is kept: the gaps before and after it add up with the rows to the full list's height.
  const [before, between] = gaps(box);
  expect(before).toBe(3 * rowEstimate);
  expect(between).toBe((drawn[1] - 4) * rowEstimate);

  // Once the focus leaves the list, the row is let go.
  link?.blur();
  scrollTo(100 + 4_000 * rowEstimate + 1);
  await Promise.resolve();
  expect(drawnIndexes(box)).not.toContain(3);
});

test('rows are placed by their measured heights, or by the height given', async () => {
  // Rows measured as 60 pixels high take the place of the 40 estimated once drawn.
  const measured = scrollingBox(() => 60);
  const items = Array.from({ length: 1_000 }, (_, index) => `row ${index}`);
  const rowOf = (item: string) => <span>{item}</span>;
  render(<WindowedList items={items} keyOf={(item) => item} row={rowOf} list={{ id: 'fixed-list' }} />, measured.box);
  await Promise.resolve();
  const drawn = drawnIndexes(measured.box).length;
  expect(gaps(measured.box)).toEqual([(1_000 - drawn) * 60]);
  measured.scrollTo(100 + 500 * 60);
  await Promise.resolve();
  expect(drawnIndexes(measured.box)).toContain(500);
  expect(drawnIndexes(measured.box)).toContain(509);
  restore();

  // A short list drawn whole is measured as well: grown past what is drawn whole, it stands where it stood.
  const grown = scrollingBox(() => 60);
  const short = items.slice(0, 200);
  render(<WindowedList items={short} keyOf={(item) => item} row={rowOf} list={{ id: 'fixed-list' }} />, grown.box);
  expect(drawnIndexes(grown.box)).toHaveLength(200);
  grown.scrollTo(100 + 150 * 60);
  render(<WindowedList items={items.slice(0, 250)} keyOf={(item) => item} row={rowOf} list={{ id: 'fixed-list' }} />, grown.box);
  await Promise.resolve();
  const kept = drawnIndexes(grown.box);
  expect(kept).toContain(150);
  expect(kept).toContain(159);
  expect(gaps(grown.box)[0]).toBe(kept[0] * 60);
  restore();

  // A fixed height is taken as it is, whatever the rows measure.
  const fixed = scrollingBox(() => 60);
  render(<WindowedList items={items} keyOf={(item) => item} row={rowOf} rowHeight={20} list={{ id: 'fixed-list' }} />, fixed.box);
  fixed.scrollTo(100 + 500 * 20);
  await Promise.resolve();
  const at = drawnIndexes(fixed.box);
  expect(at[0]).toBe(500 - 600 / 20);
  expect(at[at.length - 1]).toBe(500 + 2 * (600 / 20));
  expect(gaps(fixed.box)).toEqual([at[0] * 20, (1_000 - at[at.length - 1] - 1) * 20]);
});

test('measured rows keep their heights where another list holds them', async () => {
  // Row n is 40, 50 or 60 pixels high once drawn; a row not yet drawn takes the measured rows' average.
  const heightOf = (text: string) => 40 + (Number(text.replace('row ', '')) % 3) * 10;
  const measured = new Set<string>();
  const { box, scrollTo } = scrollingBox((row) => {
    measured.add(row.textContent ?? '');
    return heightOf(row.textContent ?? '');
  });
  const rowOf = (item: string) => <span>{item}</span>;
  const draw = async (items: string[]) => {
    render(<WindowedList items={items} keyOf={(item) => item} row={rowOf} list={{ id: 'fixed-list' }} />, box);
    await Promise.resolve();
  };
  // Where row `index` of `items` begins, and the list's height, as every row placed one after another.
  const topOf = (items: string[], index: number) => {
    const average = [...measured].reduce((sum, key) => sum + heightOf(key), 0) / measured.size;
    return items.slice(0, index).reduce((sum, key) => sum + (measured.has(key) ? heightOf(key) : average), 0);
  };
  const items = Array.from({ length: 1_000 }, (_, index) => `row ${index}`);
  await draw(items);
  scrollTo(100 + 600 * 50);
  await draw(items);
  // The same rows in another order, and two new ones: the rows measured stand by their own heights.
  const other = ['row 1000', ...items.slice(500), ...items.slice(0, 500), 'row 1001'];
  await draw(other);
  await draw(other);
  const drawn = drawnIndexes(box);
  const [before, after] = gaps(box);
  expect(before).toBeCloseTo(topOf(other, drawn[0]), 6);
  expect(after).toBeCloseTo(topOf(other, other.length) - topOf(other, drawn[drawn.length - 1] + 1), 6);
});

// A long list then draws the rows down to a viewport's height below the box's bottom (1,100 pixels of rows);
// one short enough to be drawn whole draws every row, and no stand-in for any.
test.each([
  [20_000, Math.ceil(1_100 / rowEstimate)],
  [200, 200],
])('the first frame of %i rows draws the rows in view, %i rows are drawn once it is', async (count, drawnAfter) => {
  const { box } = scrollingBox();
  render(<SessionRows rows={sessions(count)} />, box);
  await Promise.resolve();
  // The list stands 100 pixels below the top of a box 600 high: 14 rows of 38 pixels reach its bottom.
  const first = drawnIndexes(box);
  expect(first).toEqual(Array.from({ length: 14 }, (_, index) => index));
  expect(gaps(box)).toEqual([(count - 14) * rowEstimate]);
  await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 20)));
  const settled = drawnIndexes(box);
  expect(settled).toEqual(Array.from({ length: drawnAfter }, (_, index) => index));
  expect(gaps(box)).toEqual(count > drawnAfter ? [(count - drawnAfter) * rowEstimate] : []);
});
