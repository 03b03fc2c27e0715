import { expect, test } from 'vitest';

import commands from './commands.json';

// A module's code without its comments: a comment that names a command or a client function uses
// neither. Strings are kept whole, so an address inside one is not taken for a comment.
function codeOnly(text: string): string {
  return text.replace(/('(?:\\.|[^'\\\n])*'|"(?:\\.|[^"\\\n])*"|`(?:\\.|[^`\\])*`)|\/\/[^\n]*|\/\*[\s\S]*?\*\//g, (_match, kept?: string) =>
    kept ?? '',
  );
}

// Every command the page calls is one the desktop knows, called with the keys it takes.
const sources = Object.fromEntries(
  Object.entries(
    import.meta.glob<string>(['./**/*.ts', './**/*.tsx', '!./**/*.test.ts', '!./**/*.test.tsx'], {
      query: '?raw',
      import: 'default',
      eager: true,
    }),
  ).map(([path, text]) => [path, codeOnly(text)]),
);

test.each([
  ['// uses readSources()\nconst a = 1;', '\nconst a = 1;'],
  ['const a = 1; /* readSources(),\n listSources() */ const b = 2;', 'const a = 1;  const b = 2;'],
  ["const address = 'http://host/*x*/'; // readSources", "const address = 'http://host/*x*/'; "],
  ['const line = `a // b ${1}`;', 'const line = `a // b ${1}`;'],
])('only code is read: %j', (text, code) => {
  expect(codeOnly(text)).toBe(code);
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

// The typed client's functions, by name, with the commands each calls (itself or through another of them).
function clientFunctions(): Map<string, Set<string>> {
  const chunks = new Map<string, string>();
  for (const [path, text] of Object.entries(sources)) {
    if (!path.startsWith('./client/')) continue;
    const starts = [...text.matchAll(/^export (?:async )?function ([A-Za-z0-9_]+)|^export const ([A-Za-z0-9_]+)\s*=/gm)];
    starts.forEach((start, index) => {
      const end = index + 1 < starts.length ? starts[index + 1]?.index : text.length;
      chunks.set(start[1] ?? start[2] ?? '', text.slice(start.index, end));
    });
  }
  const commandsOf = new Map([...chunks].map(([name, text]) => [name, new Set([...text.matchAll(callPattern)].map((m) => m[1] ?? ''))]));
  for (let grown = true; grown; ) {
    grown = false;
    for (const [name, text] of chunks) {
      const own = commandsOf.get(name) ?? new Set<string>();
      for (const [other, called] of commandsOf) {
        if (other === name || !new RegExp(`\\b${other}\\b`).test(text)) continue;
        for (const command of called) {
          if (own.has(command)) continue;
          own.add(command);
          grown = true;
        }
      }
    }
  }
  return commandsOf;
}

// The commands a page module reaches: those it calls by name and those of the client functions it uses (an
// import alone is no use).
function commandsUsedByPages(): Set<string> {
  const functions = clientFunctions();
  const used = new Set<string>();
  for (const [path, text] of Object.entries(sources)) {
    if (path.startsWith('./client/')) continue;
    const body = text.replace(/^import[^;]*;/gms, '');
    for (const match of body.matchAll(callPattern)) used.add(match[1] ?? '');
    for (const [name, called] of functions) {
      if (!new RegExp(`\\b${name}\\b`).test(body)) continue;
      for (const command of called) used.add(command);
    }
  }
  return used;
}

// Commands no page needs, with the reason.
const notCalledByPages = new Map([
  // Every connection the page checks is checked with its network policy: the second-version checks carry
  // the first-version request whole, so these stay for callers without a network edit.
  ['check_model_connection', 'checked with its network policy through check_model_connection_v2'],
  ['check_registered_model_connection', 'checked with its network policy through check_registered_model_connection_v2'],
  ['check_saved_model_connection', 'checked with its network policy through check_saved_model_connection_v2'],
]);

test('every command of the list is used by some page, through its client function', () => {
  const used = commandsUsedByPages();
  expect(commands.map((entry) => entry.name).filter((name) => !used.has(name) && !notCalledByPages.has(name))).toEqual([]);
  // An exception that a page has come to use is no exception any longer.
  expect([...notCalledByPages.keys()].filter((name) => used.has(name))).toEqual([]);
});
