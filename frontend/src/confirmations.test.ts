// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';

import type { TextAnswer } from './bridge';
import { call } from './client/call';
import { sendingConfirmed, sentChangeUnderWay } from './client/in-flight';
import { Confirmations, isAcceptableRequest } from './confirmations';

// The page's own check of a request: exactly the six members, the schema, the id's shape and the lengths
// of the texts in UTF-16 code units.
describe('isAcceptableRequest', () => {
  const good = (): Record<string, unknown> => ({
    schema: 'norvane.web-confirmation/v1',
    confirmation_id: 'confirmation/' + '0a'.repeat(32),
    title: 'T',
    message: 'M',
    confirm_label: 'OK',
    cancel_label: 'Cancel',
  });
  const changed = (change: Record<string, unknown>) => Object.assign(good(), change);
  const without = (name: string) => {
    const request = good();
    delete request[name];
    return request;
  };
  const cases: [string, unknown, boolean][] = [
    ['well formed', good(), true],
    ['longest texts', changed({ title: 'x'.repeat(256), message: 'm'.repeat(16384) }), true],
    ['a title of 256 UTF-16 units in surrogate pairs', changed({ title: '\u{1F600}'.repeat(128) }), true],
    ['a title one unit too long', changed({ title: '\u{1F600}'.repeat(128) + 'x' }), false],
    ['a message too long', changed({ message: 'm'.repeat(16385) }), false],
    ['an empty title', changed({ title: '' }), false],
    ['a cancel label too long', changed({ cancel_label: 'c'.repeat(257) }), false],
    ['another schema', changed({ schema: 'norvane.web-confirmation/v2' }), false],
    ['an id in upper case', changed({ confirmation_id: 'confirmation/' + 'A'.repeat(64) }), false],
    ['an id too short', changed({ confirmation_id: 'confirmation/' + 'a'.repeat(63) }), false],
    ['a label that is not text', changed({ confirm_label: 1 }), false],
    ['a member too many', changed({ extra: true }), false],
    ['a member missing', without('cancel_label'), false],
    ['null', null, false],
    ['an array', [good()], false],
  ];
  test.each(cases)('%s', (_name, request, expected) => {
    expect(isAcceptableRequest(request)).toBe(expected);
  });
});

// A yes to the program's question sends the change of the command that brought it: from then on it waits for
// the service's answer, and stops waiting once that command answers. A no sends nothing. A change the page
// asked about first is sent only by that yes too: while the program's question is open, nothing is sent.
describe('the change a question is about', () => {
  test.each([
    [true, true, false],
    [false, false, false],
    [true, true, true],
    [false, false, true],
  ])('answered %s, it counts as sent: %s (asked in the page first: %s)', async (accepted, sent, pageAsked) => {
    const held: ((text: TextAnswer) => void)[] = [];
    window.__NORVANE__ = {
      invoke: () => Promise.reject(new Error('unused')),
      emit: () => undefined,
      invokeText: (command: string) =>
        command === 'resolve_web_confirmation' ? Promise.resolve({ ok: true, text: 'null' }) : new Promise<TextAnswer>((answer) => held.push(answer)),
    };
    try {
      const change = pageAsked ? sendingConfirmed(() => call('save_change')) : call('save_change');
      expect(sentChangeUnderWay()).toBe(pageAsked);
      const confirmations = new Confirmations(() => undefined);
      confirmations.offer({
        schema: 'norvane.web-confirmation/v1',
        confirmation_id: 'confirmation/' + '0a'.repeat(32),
        title: 'T',
        message: 'M',
        confirm_label: 'OK',
        cancel_label: 'Cancel',
      });
      expect(sentChangeUnderWay()).toBe(false);
      await confirmations.answer(accepted);
      expect(sentChangeUnderWay()).toBe(sent);
      held[0]!({ ok: true, text: 'null' });
      await change;
      expect(sentChangeUnderWay()).toBe(false);
    } finally {
      delete window.__NORVANE__;
    }
  });
});
