// Calls the desktop's commands over the bridge's text road. A command never throws here: the answer is
// { ok: true, value } or { ok: false, failure }, both read losslessly.
import { type NorvaneBridge, bridge } from '../bridge';
import { startMark } from '../start-trace';
import type { CommandFailure, Result } from './failure';
import { counted, startingInBackground } from './in-flight';
import { type Json, parseJson, writeJson } from './json';
import { noteFailure } from './service-health';

function readAnswer(text: string): Json {
  return text.length === 0 ? null : parseJson(text);
}

export function call<T = Json>(command: string, args: Record<string, unknown> = {}): Promise<Result<T>> {
  const road = bridge();
  if (road === undefined) return Promise.resolve({ ok: false, failure: 'the command bridge is missing' });
  const send = () => ask<T>(road, command, args);
  return startingInBackground() ? send() : counted(send);
}

async function ask<T>(road: NorvaneBridge, command: string, args: Record<string, unknown>): Promise<Result<T>> {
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
