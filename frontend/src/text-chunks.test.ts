// The page's first script carries only the texts of the views it draws itself; every other area's texts come
// with the area's code. A key drawn by code whose table was not loaded with it would show as the raw key, so
// each script the page loads must carry, with its code, the table of every key that code can draw.
import ts from 'typescript';
import { describe, expect, test } from 'vitest';

import { type AreaMessages, loadedMessages } from './messages/define';

const sources = import.meta.glob<string>(['./**/*.ts', './**/*.tsx', '!./**/*.test.ts', '!./**/*.test.tsx'], {
  query: '?raw',
  import: 'default',
  eager: true,
});
const tableModules = import.meta.glob<Record<string, unknown>>(['./texts.ts', './messages/*.ts'], { eager: true });

interface ModuleFacts {
  imports: string[];
  lazyImports: string[];
  // Every string the file writes: a key, or a prefix the code adds a value to ("agents_state" and a state).
  strings: Set<string>;
  // The prefixes handed to a lookup that adds a value ("gateway" for "gateway_<state>").
  prefixes: Set<string>;
  // The keys a template can build ("agents_check_${status}").
  patterns: RegExp[];
}

// The lookups that add a value to the prefix they are given, and the property a view takes one in.
const prefixLookups = new Set(['tValue', 'hasText', 'known']);

const directoryOf = (path: string) => path.slice(0, path.lastIndexOf('/'));

function normalise(path: string): string {
  const parts: string[] = [];
  for (const part of path.split('/')) {
    if (part === '..') parts.pop();
    else if (part !== '.' || parts.length === 0) parts.push(part);
  }
  return parts.join('/');
}

// The source file an import names, or null for a package or a file that is not code (styles, data).
function resolveImport(from: string, specifier: string): string | null {
  if (!specifier.startsWith('.')) return null;
  const base = normalise(`${directoryOf(from)}/${specifier}`);
  if (/\.(css|json)$/.test(base)) return null;
  const found = [base, `${base}.ts`, `${base}.tsx`, `${base}/index.ts`, `${base}/index.tsx`].find((path) => path in sources);
  if (found === undefined) throw new Error(`${from} imports ${specifier}, which is not there`);
  return found;
}

// The names a file uses as values: not in a type, nor in its imports.
function valueNames(file: ts.SourceFile): Set<string> {
  const names = new Set<string>();
  const visit = (node: ts.Node): void => {
    if (ts.isImportDeclaration(node) || ts.isTypeNode(node) || ts.isTypeAliasDeclaration(node) || ts.isInterfaceDeclaration(node)) return;
    if (ts.isIdentifier(node)) names.add(node.text);
    ts.forEachChild(node, visit);
  };
  visit(file);
  return names;
}

// An import the bundler keeps, and with it the module it names: one for the module's effects alone, or one
// that brings a name the file uses as a value. An import whose names serve only as types is dropped.
function importsValues(node: ts.ImportDeclaration, used: Set<string>): boolean {
  const clause = node.importClause;
  if (clause === undefined) return true;
  if (clause.isTypeOnly) return false;
  if (clause.name !== undefined && used.has(clause.name.text)) return true;
  const bindings = clause.namedBindings;
  if (bindings === undefined) return false;
  if (ts.isNamespaceImport(bindings)) return used.has(bindings.name.text);
  return bindings.elements.some((element) => !element.isTypeOnly && used.has(element.name.text));
}

const escape = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');

function factsOf(path: string): ModuleFacts {
  const file = ts.createSourceFile(path, sources[path]!, ts.ScriptTarget.ES2022, true);
  const facts: ModuleFacts = { imports: [], lazyImports: [], strings: new Set(), prefixes: new Set(), patterns: [] };
  const used = valueNames(file);
  const visit = (node: ts.Node): void => {
    if (ts.isImportDeclaration(node) && ts.isStringLiteral(node.moduleSpecifier)) {
      const target = resolveImport(path, node.moduleSpecifier.text);
      if (target !== null && importsValues(node, used)) facts.imports.push(target);
      return;
    }
    if (ts.isExportDeclaration(node) && node.moduleSpecifier !== undefined && ts.isStringLiteral(node.moduleSpecifier)) {
      const target = resolveImport(path, node.moduleSpecifier.text);
      if (target !== null && !node.isTypeOnly) facts.imports.push(target);
      return;
    }
    if (ts.isImportTypeNode(node)) return;
    if (ts.isCallExpression(node) && node.expression.kind === ts.SyntaxKind.ImportKeyword) {
      const [specifier] = node.arguments;
      if (specifier === undefined || !ts.isStringLiteral(specifier)) throw new Error(`${path} imports a computed path`);
      const target = resolveImport(path, specifier.text);
      if (target !== null) facts.lazyImports.push(target);
      return;
    }
    if (ts.isCallExpression(node) && ts.isIdentifier(node.expression) && prefixLookups.has(node.expression.text)) {
      const [prefix] = node.arguments;
      if (prefix !== undefined && ts.isStringLiteral(prefix)) facts.prefixes.add(prefix.text);
    }
    if (ts.isJsxAttribute(node) && node.name.getText() === 'prefix' && node.initializer !== undefined && ts.isStringLiteral(node.initializer)) {
      facts.prefixes.add(node.initializer.text);
    }
    if (ts.isStringLiteral(node) || ts.isNoSubstitutionTemplateLiteral(node)) {
      facts.strings.add(node.text);
    } else if (ts.isTemplateExpression(node)) {
      // A template of joiners only ("${prefix}_${value}") is the code drawing a prefix handed to it, which
      // counts where the prefix is written.
      const literals = [node.head.text, ...node.templateSpans.map((span) => span.literal.text)];
      if (literals.some((text) => /[a-z]/.test(text))) {
        const parts = [escape(node.head.text), ...node.templateSpans.map((span) => `.+${escape(span.literal.text)}`)];
        facts.patterns.push(new RegExp(`^${parts.join('')}$`));
      }
    }
    ts.forEachChild(node, visit);
  };
  visit(file);
  return facts;
}

const facts = new Map(Object.keys(sources).map((path) => [path, factsOf(path)]));

function reachable(entry: string): Set<string> {
  const seen = new Set<string>();
  const pending = [entry];
  while (pending.length > 0) {
    const next = pending.pop()!;
    if (seen.has(next)) continue;
    seen.add(next);
    pending.push(...facts.get(next)!.imports);
  }
  return seen;
}

// A table a module defines, not the tables of every text loaded so far.
const isTable = (value: unknown): value is AreaMessages<string> =>
  typeof value === 'object' && value !== null && value !== loadedMessages && 'en' in value && 'zh' in value && Object.keys(value).length === 2;

// The keys of the text tables each module defines.
const tableKeys = new Map(
  Object.entries(tableModules).map(([path, module]) => [
    path,
    new Set(Object.values(module).flatMap((value) => (isTable(value) ? Object.keys(value.en) : []))),
  ]),
);
const allKeys = [...new Set([...tableKeys.values()].flatMap((keys) => [...keys]))];

// The keys the code of `files` may draw, each with a file that draws it: a key written whole, a key a
// template builds, or a key under a prefix that the code hands to a lookup adding a value.
function keysDrawnBy(files: Iterable<string>): Map<string, string> {
  const drawn = new Map<string, string>();
  for (const path of files) {
    if (tableModules[path] !== undefined) continue;
    const file = facts.get(path)!;
    // Beside the prefixes handed to a lookup, any string that a key continues is taken for one (a table of
    // prefixes a view picks from).
    const prefixes = [...file.prefixes, ...[...file.strings].filter((text) => text.includes('_'))].map((text) => `${text}_`);
    for (const key of allKeys) {
      if (drawn.has(key)) continue;
      if (file.strings.has(key) || prefixes.some((prefix) => key.startsWith(prefix)) || file.patterns.some((pattern) => pattern.test(key))) {
        drawn.set(key, path);
      }
    }
  }
  return drawn;
}

function keysCarriedBy(files: Iterable<string>): Set<string> {
  return new Set([...files].flatMap((path) => [...(tableKeys.get(path) ?? [])]));
}

const main = './main.tsx';
const first = reachable(main);
const lazyEntries = [...new Set([...facts.values()].flatMap((file) => file.lazyImports))].sort();

const missingFrom = (files: Set<string>, carried: Set<string>) =>
  [...keysDrawnBy(files)].filter(([key]) => !carried.has(key)).map(([key, path]) => `${key} (drawn by ${path})`);

describe('text tables in the page scripts', () => {
  test('the tables are found, and the first script reaches the areas that load later', () => {
    expect(allKeys.length).toBeGreaterThan(1000);
    expect(lazyEntries).toEqual(expect.arrayContaining(['./areas/models/index.tsx', './areas/settings/index.tsx']));
  });

  test('the first script carries the table of every key its own code draws', () => {
    expect(missingFrom(first, keysCarriedBy(first))).toEqual([]);
  });

  test.each(lazyEntries)('the code loaded with %s carries the table of every key it draws', (entry) => {
    const loaded = reachable(entry);
    expect(missingFrom(loaded, keysCarriedBy([...first, ...loaded]))).toEqual([]);
  });

  test('the first script leaves the tables of the areas it loads later to their own code', () => {
    const firstTables = [...first].filter((path) => (tableKeys.get(path)?.size ?? 0) > 0).sort();
    expect(firstTables).toEqual([
      './messages/agents-shown.ts',
      './messages/codes.ts',
      './messages/home.ts',
      './messages/sessions-shown.ts',
      './messages/views.ts',
      './texts.ts',
    ]);
  });
});
