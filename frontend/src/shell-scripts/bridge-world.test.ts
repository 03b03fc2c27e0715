// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';

import type { NorvaneBridge } from '../bridge';
import { type BridgeWorld, type MessageChannel, installBridgeWorld, utf8Length, utf8Longer } from './bridge-world';
import constants from './constants.json';
import { installPageBridge } from './page-bridge';

type Reply = ReturnType<MessageChannel['postMessage']>;

// The shell's world with a stand-in handler: every posted message is kept, and answered with what `reply`
// returns for it (null: later, by its ticket).
function worldWith(reply: (message: string) => Reply = () => null, limits: Record<string, number> = { save_thing: 20 }) {
  const posted: string[] = [];
  const answers: string[] = [];
  const channel: MessageChannel = {
    postMessage: (message) => {
      posted.push(message);
      return reply(message);
    },
  };
  const target = Object.assign(new EventTarget(), {
    webkit: { messageHandlers: { [constants.message_handler_name]: channel } },
  }) as unknown as BridgeWorld;
  target.addEventListener(constants.bridge_answer_event, (event) => answers.push((event as CustomEvent<string>).detail));
  const largest = Math.max(constants.plugin_body_limit, ...Object.values(limits));
  installBridgeWorld(target, { limits, messageLimit: constants.command_name_limit + 1 + largest });
  const request = (detail: unknown) =>
    target.dispatchEvent(new CustomEvent(constants.bridge_request_event, { detail, cancelable: true }));
  const late = (ticket: string, ok: unknown, text: unknown) =>
    (target as unknown as Record<string, (ticket: string, ok: unknown, text: unknown) => void>)[constants.bridge_late_answer]?.(
      ticket,
      ok,
      text,
    );
  return { target, posted, answers, request, late };
}

const ticketOf = (message: string) => message.slice(0, message.indexOf('\n'));
const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

describe("the bridge's half in the shell's world", () => {
  // What the page dispatches, whether the world takes it (cancels the event), and what it answers at once.
  test.each([
    ['an object', { id: 1 }, false, null],
    ['a text without an id', 'desktop_snapshot\n{}', false, null],
    ['an id of zero', '0\ndesktop_snapshot\n{}', false, null],
    ['a text without a command name', '3\ndesktop_snapshot', true, `3\n0${JSON.stringify(constants.arguments_refused_text)}`],
    ['arguments over the command\'s bound', `4\nsave_thing\n${'a'.repeat(21)}`, true, `4\n0${JSON.stringify(constants.arguments_too_large_text)}`],
    ['arguments over it in UTF-8 bytes', `5\nsave_thing\n${'é'.repeat(11)}`, true, `5\n0${JSON.stringify(constants.arguments_too_large_text)}`],
    ['an unknown command over the small bound', `6\nnot_listed\n${'a'.repeat(constants.small_body_limit + 1)}`, true, `6\n0${JSON.stringify(constants.arguments_too_large_text)}`],
  ] as const)('%s', async (_name, detail, taken, answer) => {
    const world = worldWith();
    expect(world.request(detail)).toBe(!taken);
    await settle();
    expect(world.answers).toEqual(answer === null ? [] : [answer]);
    expect(world.posted).toEqual([]);
  });

  test.each([
    ['a listed command within its bound', `save_thing\n${'é'.repeat(10)}`],
    ['a plug-in command within the plug-in bound', `plugin:window|set_theme\n${'a'.repeat(constants.small_body_limit + 1)}`],
  ])('passes on %s with a ticket of this run', async (_name, text) => {
    const world = worldWith();
    expect(world.request(`1\n${text}`)).toBe(false);
    expect(world.posted).toHaveLength(1);
    const [message = ''] = world.posted;
    expect(message.slice(message.indexOf('\n') + 1)).toBe(text);
    expect(ticketOf(message)).toMatch(/^[0-9a-f]{16}-1$/);
  });

  test('hands an answer back at once or later by its ticket, each once', async () => {
    const world = worldWith((message) => (message.endsWith('now') ? { ok: true, text: '{"a":1}' } : null));
    world.request('1\nsave_thing\nnow');
    world.request('2\nsave_thing\nlater');
    await settle();
    expect(world.answers).toEqual(['1\n1{"a":1}']);
    const ticket = ticketOf(world.posted[1] ?? '');
    world.late(`${ticket.slice(0, 16)}-99`, true, 'stray');
    world.late(ticket, false, '{"code":"X"}');
    world.late(ticket, true, 'again');
    expect(world.answers).toEqual(['1\n1{"a":1}', '2\n0{"code":"X"}']);
  });

  test('a handler that throws or rejects answers with the failure and another mark', async () => {
    const world = worldWith((message) => {
      if (message.endsWith('throw')) throw new Error('gone');
      return Promise.reject(new Error('refused'));
    });
    world.request('1\nsave_thing\nthrow');
    world.request('2\nsave_thing\nreject');
    await settle();
    expect(world.answers).toEqual(['1\n-gone', '2\n-refused']);
  });

  test('holds the messages in flight to a budget of UTF-8 bytes, the others sent in order as answers make room', async () => {
    const budget = constants.message_bytes_in_flight;
    const world = worldWith(() => null, { save_thing: budget * 2 });
    // Each over a third of the budget in bytes; the last just under a third, in three-byte units.
    const third = (mark: string) => `save_thing\n${mark.repeat(Math.ceil(budget / 3))}`;
    const requests = [third('a'), third('b'), third('c'), 'save_thing\nsmall', `save_thing\n${'中'.repeat(budget / 9 - 4)}`];
    requests.forEach((text, index) => world.request(`${index + 1}\n${text}`));
    const marks = () => world.posted.map((message) => message.at(-1));
    // The third would pass the budget; the small one and the last wait behind it, in order.
    expect(marks()).toEqual(['a', 'b']);
    world.late(ticketOf(world.posted[1] ?? ''), true, '{}');
    expect(marks()).toEqual(['a', 'b', 'c', 'l']);
    world.late(ticketOf(world.posted[3] ?? ''), true, '{}');
    expect(marks()).toEqual(['a', 'b', 'c', 'l']);
    world.late(ticketOf(world.posted[0] ?? ''), true, '{}');
    expect(marks()).toEqual(['a', 'b', 'c', 'l', '中']);
  });

  test('sends a message longer than the budget alone, once nothing else is in flight', async () => {
    const budget = constants.message_bytes_in_flight;
    const world = worldWith(() => null, { save_thing: budget * 2 });
    world.request('1\nsave_thing\nfirst');
    world.request(`2\nsave_thing\n${'x'.repeat(budget + 1)}`);
    world.request('3\nsave_thing\nthird');
    const marks = () => world.posted.map((message) => message.at(-1));
    expect(marks()).toEqual(['t']);
    world.late(ticketOf(world.posted[0] ?? ''), true, '{}');
    expect(marks()).toEqual(['t', 'x']);
    world.late(ticketOf(world.posted[1] ?? ''), false, '{}');
    expect(marks()).toEqual(['t', 'x', 'd']);
  });

  test('the page\'s half and this one carry a command to the handler and its answer back', async () => {
    const world = worldWith((message) => ({ ok: true, text: JSON.stringify({ got: message.slice(message.indexOf('\n') + 1) }) }));
    installPageBridge(world.target as unknown as Window, { bodyLimit: 100 });
    const bridge = (world.target as unknown as { __NORVANE__: NorvaneBridge }).__NORVANE__;
    await expect(bridge.invoke('save_thing', { a: 1 })).resolves.toEqual({ got: 'save_thing\n{"a":1}' });
  });
});

describe('the UTF-8 length', () => {
  test.each([
    ['ascii', 'abc', 2, true],
    ['ascii at the bound', 'abc', 3, false],
    ['two-byte', 'éé', 3, true],
    ['three-byte', '中', 3, false],
    ['a surrogate pair is four bytes', '😀', 3, true],
    ['a lone surrogate is three bytes', '\ud800', 3, false],
  ])('%s', (_name, text, bound, longer) => {
    expect(utf8Longer(text, 0, bound)).toBe(longer);
  });

  test.each([
    ['ascii', 'abc', 3],
    ['mixed', 'aé中😀\ud800', 1 + 2 + 3 + 4 + 3],
  ])('the whole length, %s', (_name, text, bytes) => {
    expect(utf8Length(text)).toBe(bytes);
  });
});
