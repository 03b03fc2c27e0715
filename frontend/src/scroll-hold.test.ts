import { expect, test } from 'vitest';

import { ScrollHold } from './scroll-hold';

// A page 400 px high in a scroller; `height` changes as parts of it are read again. Like the engine, setting
// the position clamps it to the bottom, and a page grown shorter pulls it up.
function page(height: number) {
  const scroller = {
    height,
    top: 0,
    clientHeight: 400,
    get scrollHeight() {
      return this.height;
    },
    get scrollTop() {
      return this.top;
    },
    set scrollTop(value: number) {
      this.top = Math.max(0, Math.min(value, this.height - this.clientHeight));
    },
  };
  const hold = new ScrollHold(scroller);
  const steps = {
    userScrolls: (top: number) => {
      hold.userInput();
      scroller.scrollTop = top;
      hold.scrolled();
    },
    pageScrolls: (top: number) => {
      scroller.scrollTop = top;
      hold.scrolled();
    },
    resize: (next: number) => {
      scroller.height = next;
      if (scroller.top > next - scroller.clientHeight) {
        scroller.scrollTop = scroller.top;
        hold.scrolled();
      }
      hold.contentChanged();
    },
    userInput: () => hold.userInput(),
    moved: () => hold.moved(),
  };
  return { scroller, steps };
}

type Step = [keyof ReturnType<typeof page>['steps'], number?];

test.each<[string, Step[], number]>([
  ['a re-read that shrinks the page for a moment leaves it where the user was', [['userScrolls', 1400], ['resize', 700], ['resize', 2000]], 1400],
  ['a position the page moved to itself (a question taking focus) counts as chosen', [['pageScrolls', 900], ['resize', 500], ['resize', 2000]], 900],
  ['the user scrolling while the page is short keeps their new place', [['userScrolls', 1400], ['resize', 700], ['userScrolls', 100], ['resize', 2000]], 100],
  ['the user pressing anything while it is short takes the place as it is', [['userScrolls', 1400], ['resize', 700], ['userInput'], ['resize', 2000]], 300],
  ['another page starts from its top', [['userScrolls', 1400], ['moved'], ['pageScrolls', 0], ['resize', 300], ['resize', 2000]], 0],
  ['a page that stays short keeps the lowest place it has', [['userScrolls', 1400], ['resize', 1000]], 600],
])('%s', (_name, steps, top) => {
  const { scroller, steps: act } = page(2000);
  for (const [step, value] of steps) act[step](value as number);
  expect(scroller.scrollTop).toBe(top);
});

// Reading the position lays the page out at once; while the page is at the top, where the user left it, its
// changes read nothing, and the engine lays it out once, when it draws.
test('changes of a page left at its top do not read its position', () => {
  let reads = 0;
  const scroller = {
    get scrollTop() {
      reads += 1;
      return 0;
    },
    set scrollTop(_value: number) {},
    get scrollHeight() {
      reads += 1;
      return 2000;
    },
    get clientHeight() {
      reads += 1;
      return 400;
    },
  };
  const hold = new ScrollHold(scroller);
  hold.contentChanged();
  hold.moved();
  hold.contentChanged();
  expect(reads).toBe(0);
});
