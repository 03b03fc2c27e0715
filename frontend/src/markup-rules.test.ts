import { expect, test } from 'vitest';

import index from '../index.html?raw';

// Every supplied string is rendered as text: no source of the page writes markup, or a style the
// content policy would refuse.
const sources = import.meta.glob<string>(['./**/*.ts', './**/*.tsx', '!./**/*.test.ts', '!./**/*.test.tsx'], {
  query: '?raw',
  import: 'default',
  eager: true,
});

const forbidden: [string, RegExp][] = [
  ['markup written as text', /\b(innerHTML|outerHTML|insertAdjacentHTML|dangerouslySetInnerHTML)\b|document\.write/],
  ['a style attribute', /\bstyle=["'{]|setAttribute\(\s*['"]style['"]/],
  ['an inline script or style element', /<(script|style)\b/],
  ['a remote resource', /\b(src|href)=["']https?:/],
  // A tooltip is read by the user as any text is: the ids behind a name go on a data attribute or in Details.
  ['an id in a tooltip', /\btitle=\{[^}]*(_id\b|\bid\b|Id\b|views_id|key_id)/],
];

test('the sources are all read', () => {
  expect(Object.keys(sources)).toContain('./app.tsx');
});

test.each(forbidden)('no source holds %s', (_name, pattern) => {
  const offenders = Object.entries(sources).filter(([, text]) => pattern.test(text));
  expect(offenders.map(([path]) => path)).toEqual([]);
});

test('the index page holds no inline script or style', () => {
  expect(index).not.toMatch(/<style\b|\bstyle=/);
  for (const script of index.matchAll(/<script\b[^>]*>([\s\S]*?)<\/script>/g)) expect(script[1]?.trim()).toBe('');
});
