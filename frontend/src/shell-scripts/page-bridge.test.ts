// @vitest-environment happy-dom
import { describe, expect, test } from 'vitest';

import type { NorvaneBridge } from '../bridge';
import constants from './constants.json';
import { installPageBridge } from './page-bridge';

// A window of its own for each case, with the page's bridge in it and, when `world` is given, a stand-in for
// the shell's half that takes each request and answers it with what `world` returns for its detail.
function pageWith(world: ((detail: string) => string | null) | null, bodyLimit = 100) {
  const target = new EventTarget() as unknown as Window;
  const requests: string[] = [];
  if (world !== null) {
    target.addEventListener(constants.bridge_request_event, (event) => {
      const detail = (event as CustomEvent<string>).detail;
      requests.push(detail);
      event.preventDefault();
      const reply = world(detail);
      const id = detail.slice(0, detail.indexOf('\n'));
      if (reply !== null) {
        queueMicrotask(() =>
          target.dispatchEvent(new CustomEvent(constants.bridge_answer_event, { detail: `${id}\n${reply}` })),
        );
      }
    });
  }
  installPageBridge(target, { bodyLimit });
  const bridge = (target as unknown as { __NORVANE__: NorvaneBridge }).__NORVANE__;
  return { target, bridge, requests };
}

describe("the page's half of the bridge", () => {
  test('holds the hook of the close question itself: the page hands the question over once, and cannot replace the hook', () => {
    const { target, bridge } = pageWith(null);
    const hook = () => (target as unknown as Record<string, () => unknown>)[constants.leave_question_hook]!();
    expect(hook()).toBeNull();
    const question = { title: 'T', message: 'M', stay: 'S', leave: 'L' };
    expect(bridge.provideLeaveQuestion?.(() => question)).toBe(true);
    expect(hook()).toBe(question);
    // A second hand-over, and a hook written over, change nothing.
    expect(bridge.provideLeaveQuestion?.(() => ({ ...question, title: 'other' }))).toBe(false);
    expect(() => {
      'use strict';
      (target as unknown as Record<string, unknown>)[constants.leave_question_hook] = () => null;
    }).toThrow(TypeError);
    expect(Reflect.defineProperty(target, constants.leave_question_hook, { value: () => null })).toBe(false);
    expect(hook()).toBe(question);
  });

  test('sends "ID\\nCOMMAND\\nARGUMENTS" and numbers each request', async () => {
    const { bridge, requests } = pageWith(() => '1{}');
    await bridge.invoke('desktop_snapshot', { a: 1 });
    await bridge.invokeText('desktop_snapshot', '{"b":2}');
    expect(requests).toEqual(['1\ndesktop_snapshot\n{"a":1}', '2\ndesktop_snapshot\n{"b":2}']);
  });

  test.each([
    ['an answer', '1{"value":7}', { resolves: { value: 7 } }],
    ['an empty answer', '1', { resolves: null }],
    ['a failure, as its value', '0{"source":"native","code":"WINDOW_DENIED"}', { rejects: { source: 'native', code: 'WINDOW_DENIED' } }],
    ['a command that never reached the shell', '-the handler is gone', { rejects: new Error('the handler is gone') }],
  ] as const)('%s comes back from invoke', async (_name, reply, outcome) => {
    const { bridge } = pageWith(() => reply);
    const answer = bridge.invoke('desktop_snapshot');
    if ('resolves' in outcome) await expect(answer).resolves.toEqual(outcome.resolves);
    else await expect(answer).rejects.toEqual(outcome.rejects);
  });

  test('invokeText hands the answer back as its text', async () => {
    const { bridge } = pageWith(() => '0{"n":123456789012345678901}');
    await expect(bridge.invokeText('x_command_name')).resolves.toEqual({ ok: false, text: '{"n":123456789012345678901}' });
  });

  test('says the bridge is missing when nothing in the shell took the request', async () => {
    const { bridge } = pageWith(null);
    await expect(bridge.invoke('desktop_snapshot')).rejects.toEqual(new Error(constants.bridge_missing_text));
  });

  // The bound counts UTF-8 bytes: 40 three-byte characters are 120 bytes, over a bound of 100 in 40 units.
  test.each([
    ['units', 'a'.repeat(120)],
    ['bytes', '中'.repeat(40)],
  ])('refuses arguments longer than any command takes, in %s, without sending them', async (_unit, text) => {
    const { bridge, requests } = pageWith(() => '1{}');
    await expect(bridge.invoke('desktop_snapshot', { text })).rejects.toBe(constants.arguments_too_large_text);
    await expect(bridge.invokeText('desktop_snapshot', JSON.stringify({ text }))).resolves.toEqual({
      ok: false,
      text: JSON.stringify(constants.arguments_too_large_text),
    });
    expect(requests).toEqual([]);
  });

  test('passes arguments within the bound, counted in bytes', async () => {
    const { bridge, requests } = pageWith(() => '1{}');
    await bridge.invokeText('desktop_snapshot', '中'.repeat(33));
    expect(requests).toHaveLength(1);
  });

  test('ignores answers it did not ask for and answers of the wrong form', async () => {
    const { target, bridge } = pageWith((detail) => (detail.startsWith('1\n') ? null : '1{}'));
    const first = bridge.invoke('desktop_snapshot');
    let settled = false;
    void first.then(() => (settled = true), () => (settled = true));
    for (const detail of ['7\n1{}', '\n1{}', { id: 1 }, '1']) {
      target.dispatchEvent(new CustomEvent(constants.bridge_answer_event, { detail }));
    }
    await bridge.invoke('desktop_snapshot');
    expect(settled).toBe(false);
    target.dispatchEvent(new CustomEvent(constants.bridge_answer_event, { detail: '1\n1"late"' }));
    await expect(first).resolves.toBe('late');
  });

  test('emit dispatches the event on the window', () => {
    const { target, bridge } = pageWith(null);
    const seen: unknown[] = [];
    target.addEventListener('norvane-test', (event) => seen.push((event as CustomEvent).detail));
    bridge.emit('norvane-test', { a: 1 });
    expect(seen).toEqual([{ a: 1 }]);
  });

  test('cannot be replaced by the page', () => {
    const { target } = pageWith(null);
    expect(() => installPageBridge(target, { bodyLimit: 1 })).toThrow(TypeError);
  });
});
