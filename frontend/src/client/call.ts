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

// Answers read ahead of the page's first drawing: each goes to the first call of the same command with the
// same arguments, so that the first drawing already shows it; what no call took by then is let go.
const ahead = new Map<string, Promise<Result<unknown>>>();
// What each answer read ahead came back with, as soon as it came.
const cameAhead = new WeakMap<Promise<Result<unknown>>, Result<unknown>>();
let readingAhead = false;
const aheadKey = (command: string, args: Record<string, unknown>) => `${command}\n${writeJson(args)}`;

// Runs `read` with every call it makes kept for the first call like it.
export function readAhead<T>(read: () => Promise<T>): Promise<T> {
  readingAhead = true;
  try {
    return read();
  } finally {
    readingAhead = false;
  }
}

export function releaseReadsAhead(): void {
  ahead.clear();
}

// Whether answers read ahead are still held for the page's first drawing.
export function holdingReadsAhead(): boolean {
  return ahead.size > 0;
}

// What `answer` came back with, when it is an answer read ahead that has already come: a view of the first
// drawing starts with it, rather than drawing without it and once more when the promise's callbacks have run.
export function cameBackAhead<T>(answer: Promise<Result<T>>): Result<T> | undefined {
  return cameAhead.get(answer as Promise<Result<unknown>>) as Result<T> | undefined;
}

export function call<T = Json>(command: string, args: Record<string, unknown> = {}): Promise<Result<T>> {
  if (ahead.size > 0 && !readingAhead) {
    const key = aheadKey(command, args);
    const held = ahead.get(key);
    if (held !== undefined) {
      ahead.delete(key);
      return held as Promise<Result<T>>;
    }
  }
  const road = bridge();
  if (road === undefined) return Promise.resolve({ ok: false, failure: 'the command bridge is missing' });
  const send = () => ask<T>(road, command, args);
  const answer = startingInBackground() ? send() : counted(send);
  if (readingAhead) {
    ahead.set(aheadKey(command, args), answer);
    void answer.then((result) => cameAhead.set(answer, result));
  }
  return answer;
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
