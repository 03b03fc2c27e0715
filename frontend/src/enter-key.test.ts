// @vitest-environment happy-dom
import { beforeAll, expect, test } from 'vitest';

import { defaultActionFor, followEnterKey } from './enter-key';

beforeAll(() => followEnterKey(document));

function page(html: string): void {
  document.body.innerHTML = html;
}

function enter(selector: string, init: KeyboardEventInit = {}): KeyboardEvent {
  const event = new KeyboardEvent('keydown', { key: 'Enter', bubbles: true, cancelable: true, ...init });
  document.querySelector(selector)!.dispatchEvent(event);
  return event;
}

test('Enter in a field clicks the nearest default action of its group, and only that one', () => {
  let clicked = '';
  page(`<section><div class="token"><input id="token" type="password"><button id="save" data-default-action>Save</button>
        <button id="other">Regenerate</button></div>
        <div><input id="limit"><button id="outer" data-default-action>Apply</button></div></section>`);
  for (const button of document.querySelectorAll('button')) button.addEventListener('click', () => (clicked = button.id));
  expect(enter('#token').defaultPrevented).toBe(true);
  expect(clicked).toBe('save');
  enter('#limit');
  expect(clicked).toBe('outer');
});

test('a card with no default action of its own sends nothing, whatever its neighbours have', () => {
  page(`<main><section><input id="alone"><button>Copy</button></section>
        <section><input id="limit"><button id="save" data-default-action>Save</button></section></main>`);
  expect(defaultActionFor(document.querySelector('#alone')!)).toBeNull();
  expect(defaultActionFor(document.querySelector('#limit')!)?.id).toBe('save');
});

test('nothing is sent where a click would send nothing or the field keeps its own Enter', () => {
  page(`<div><input id="name"><button id="off" data-default-action disabled>Save</button></div>
        <div><input id="hidden-step"><button data-default-action hidden>Save</button></div>
        <div><textarea id="notes"></textarea><input id="box" type="checkbox"><button data-default-action>Go</button></div>
        <form><input id="in-form"><button type="submit">Search</button><button data-default-action>Go</button></form>`);
  const cases: [string, KeyboardEventInit][] = [
    ['#name', {}],
    ['#hidden-step', {}],
    ['#notes', {}],
    ['#box', {}],
    ['#in-form', {}],
  ];
  for (const [selector, init] of cases) {
    expect(defaultActionFor(document.querySelector(selector)!), selector).toBeNull();
    expect(enter(selector, init).defaultPrevented, selector).toBe(false);
  }
});

test('an input method still composing, or Enter with a modifier, sends nothing', () => {
  let clicks = 0;
  page(`<div><input id="text"><button data-default-action>Save</button></div>`);
  document.querySelector('button')!.addEventListener('click', () => (clicks += 1));
  enter('#text', { isComposing: true });
  enter('#text', { shiftKey: true });
  enter('#text', { ctrlKey: true });
  expect(clicks).toBe(0);
  enter('#text');
  expect(clicks).toBe(1);
});

test('a form without a submit button of its own sends its group\'s default action', () => {
  let clicks = 0;
  page(`<form><input id="key" type="password"><div class="actions"><button type="button" data-default-action>Check</button></div></form>`);
  document.querySelector('button')!.addEventListener('click', () => (clicks += 1));
  enter('#key');
  expect(clicks).toBe(1);
});
