// For the page's component tests: a command bridge that answers each command from a table and keeps
// every argument text it was sent, and a wait for the page to settle.
import { expect } from 'vitest';

export function fakeBridge(answers: Record<string, string>): [string, string][] {
  const sent: [string, string][] = [];
  window.__NORVANE__ = {
    invoke: async () => null,
    emit: () => undefined,
    invokeText: async (command: string, argumentsText = '{}') => {
      sent.push([command, argumentsText]);
      const text = answers[command];
      return text === undefined ? { ok: false, text: `"command ${command} not found"` } : { ok: true, text };
    },
  };
  return sent;
}

export const settle = () => new Promise((resolve) => setTimeout(resolve, 0));

export async function until(test: () => boolean): Promise<void> {
  for (let tries = 0; tries < 50 && !test(); tries += 1) await settle();
  expect(test()).toBe(true);
}
