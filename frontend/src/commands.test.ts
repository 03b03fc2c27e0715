import { expect, test } from 'vitest';

import commands from './commands.json';

// Every command the page calls is one the desktop knows, called with the keys it takes.
const sources = import.meta.glob<string>(['./**/*.ts', './**/*.tsx', '!./**/*.test.ts', '!./**/*.test.tsx'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

// A call of a command by name, its answer type written with up to three levels of nested generics.
const callPattern =
  /\bcall(?:<(?:[^<>]|<(?:[^<>]|<[^<>]*>)*>)*>)?\(\s*'([a-z0-9_]+)'(?:,\s*\{\s*([a-zA-Z_]+)[:,}\s])?/g;

const known = new Map(commands.map((entry) => [entry.name, entry]));

test('the list holds each command once, with a failure form', () => {
  expect(known.size).toBe(commands.length);
  for (const entry of commands) expect(['desktop_failure', 'failure_code']).toContain(entry.failure);
});

test('every command called by the page is listed, with the keys it is given', () => {
  const called = Object.values(sources).flatMap((text) =>
    [...text.matchAll(callPattern)].map((match) => ({
      name: match[1] ?? '',
      key: match[2] ?? null,
    })),
  );
  expect(called.length).toBeGreaterThan(0);
  for (const { name, key } of called) {
    const entry = known.get(name);
    expect(entry, name).toBeDefined();
    if (key !== null) expect(entry?.keys, name).toContain(key);
  }
});

test('every command of the list is called by some page', () => {
  const called = new Set(Object.values(sources).flatMap((text) => [...text.matchAll(callPattern)].map((m) => m[1])));
  expect(commands.map((entry) => entry.name).filter((name) => !called.has(name))).toEqual([]);
});
