// Calls the desktop's commands over the bridge's text road. A command never throws here: the answer is
// { ok: true, value } or { ok: false, failure }, both read losslessly.
import { type NorvaneBridge, type TextAnswer, bridge } from '../bridge';
import type { EarlyRead } from '../early-reads/hand-over';
import { startMark } from '../start-trace';
import type { CommandFailure, Result } from './failure';
import { counted, startingInBackground } from './in-flight';
import { type Json, parseJson, writeJson } from './json';
import { noteFailure } from './service-health';

// Answers the page's early script asked for before this script ran, by command and argument text: the first
// call that would send the same takes the answer instead of sending again, once. Only the sending is taken
// over: the call counts itself under way, reads the answer and tells its failure as if it had sent it now.
const sentEarly = new Map<string, Promise<TextAnswer>>();

export function takeOverEarlyReads(reads: readonly EarlyRead[]): void {
  for (const { command, args, answer } of reads) sentEarly.set(`${command}\n${args}`, answer);
}

// What no call took by the end of the page's first reads is let go: a later call asks afresh.
export function letGoEarlyReads(): void {
  sentEarly.clear();
}

function sent(road: NorvaneBridge, command: string, args: string): Promise<TextAnswer> {
  if (sentEarly.size > 0) {
    const key = `${command}\n${args}`;
    const early = sentEarly.get(key);
    if (early !== undefined) {
      sentEarly.delete(key);
      return early;
    }
  }
  return road.invokeText(command, args);
}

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

// Reads made ahead before the page knows whether it will use them (before the start-up state has come): the
// failures they meet are told to the service's health only once they are kept, and never when they are let
// go unused, so that a read sent while the service was not yet there says nothing about it.
interface Trial {
  decided: boolean;
  kept: boolean;
  failures: unknown[];
}
let trial: Trial | null = null;
let trying = false;

// Runs `read` with every call it makes kept for the first call like it. A tentative read is one on trial
// until `keepReadsAhead` or `releaseReadsAhead`.
export function readAhead<T>(read: () => Promise<T>, tentative = false): Promise<T> {
  readingAhead = true;
  trying = tentative;
  if (tentative && (trial === null || trial.decided)) trial = { decided: false, kept: false, failures: [] };
  try {
    return read();
  } finally {
    readingAhead = false;
    trying = false;
  }
}

// The tentative reads are used: the failures they met are told now, later ones as they come.
export function keepReadsAhead(): void {
  if (trial === null || trial.decided) return;
  trial.decided = true;
  trial.kept = true;
  for (const failure of trial.failures.splice(0)) noteFailure(failure);
}

// What no call took is let go, and tentative reads not kept by now are let go unused.
export function releaseReadsAhead(): void {
  ahead.clear();
  if (trial !== null && !trial.decided) {
    trial.decided = true;
    trial.failures = [];
  }
}

function noteOnTrial(on: Trial): (failure: unknown) => void {
  return (failure) => {
    if (!on.decided) on.failures.push(failure);
    else if (on.kept) noteFailure(failure);
  };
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
  const note = readingAhead && trying && trial !== null ? noteOnTrial(trial) : noteFailure;
  const send = () => ask<T>(road, command, args, note);
  const answer = startingInBackground() ? send() : counted(send);
  if (readingAhead) {
    ahead.set(aheadKey(command, args), answer);
    void answer.then((result) => cameAhead.set(answer, result));
  }
  return answer;
}

async function ask<T>(
  road: NorvaneBridge,
  command: string,
  args: Record<string, unknown>,
  note: (failure: unknown) => void,
): Promise<Result<T>> {
  try {
    const answer = await sent(road, command, writeJson(args));
    startMark(`answer ${command}`);
    const value = readAnswer(answer.text);
    if (answer.ok) return { ok: true, value: value as T };
    note(value);
    return { ok: false, failure: value as CommandFailure };
  } catch (failure) {
    return { ok: false, failure: failure instanceof Error ? failure.message : String(failure) };
  }
}
