// Calls the desktop's commands over the bridge's text road. A command never throws here: the answer is
// { ok: true, value } or { ok: false, failure }, both read losslessly.
import { bridge } from '../bridge';
import { startMark } from '../start-trace';
import type { CommandFailure, Result } from './failure';
import { type Json, parseJson, writeJson } from './json';
import { noteFailure } from './service-health';

function readAnswer(text: string): Json {
  return text.length === 0 ? null : parseJson(text);
}

export async function call<T = Json>(command: string, args: Record<string, unknown> = {}): Promise<Result<T>> {
  const road = bridge();
  if (road === undefined) return { ok: false, failure: 'the command bridge is missing' };
  try {
    const answer = await road.invokeText(command, writeJson(args));
    startMark(`answer ${command}`);
    const value = readAnswer(answer.text);
    if (answer.ok) return { ok: true, value: value as T };
    noteFailure(value);
    return { ok: false, failure: value as CommandFailure };
  } catch (failure) {
    return { ok: false, failure: failure instanceof Error ? failure.message : String(failure) };
  }
}
