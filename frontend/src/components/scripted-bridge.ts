// A command road for the page's unit tests: each command answers from a script, every call is kept with
// its argument text, and the most calls ever outstanding at once are counted per command.
import type { NorvaneBridge, TextAnswer } from '../bridge';
import { writeJson } from '../client/json';

export type ScriptedAnswer = { ok: boolean; value: unknown } | Promise<{ ok: boolean; value: unknown }>;

export interface ScriptedBridge {
  calls: { command: string; args: string }[];
  mostOutstanding: Map<string, number>;
  remove: () => void;
}

export function installScriptedBridge(script: (command: string, args: string) => ScriptedAnswer): ScriptedBridge {
  const calls: ScriptedBridge['calls'] = [];
  const outstanding = new Map<string, number>();
  const mostOutstanding = new Map<string, number>();
  const road: NorvaneBridge = {
    invoke: () => Promise.reject(new Error('the tests use the text road')),
    emit: () => undefined,
    invokeText: async (command: string, args = '{}'): Promise<TextAnswer> => {
      calls.push({ command, args });
      const now = (outstanding.get(command) ?? 0) + 1;
      outstanding.set(command, now);
      mostOutstanding.set(command, Math.max(now, mostOutstanding.get(command) ?? 0));
      try {
        const answer = await script(command, args);
        return { ok: answer.ok, text: writeJson(answer.value) };
      } finally {
        outstanding.set(command, (outstanding.get(command) ?? 1) - 1);
      }
    },
  };
  window.__NORVANE__ = road;
  return { calls, mostOutstanding, remove: () => delete window.__NORVANE__ };
}

export const answered = (value: unknown) => ({ ok: true, value });
export const refused = (code: string) => ({ ok: false, value: { source: 'native', code } });
