import { expect, test } from 'vitest';

import { externalLink } from './supplied-link';

test.each<[string, unknown, string | null]>([
  ['an https address', 'https://example.test/models', 'https://example.test/models'],
  ['an http address', 'http://127.0.0.1:8080/v1', 'http://127.0.0.1:8080/v1'],
  ['upper-case scheme', 'HTTPS://example.test/', 'HTTPS://example.test/'],
  ['a script address', 'javascript:alert(1)', null],
  ['a script address in another case', 'JavaScript:alert(1)', null],
  ['a data address', 'data:text/html,<b>x</b>', null],
  ['a file address', 'file:///etc/passwd', null],
  ['a mail address', 'mailto:someone@example.test', null],
  ['a relative path', '/settings', null],
  ['no scheme', 'example.test/models', null],
  ['surrounding spaces', ' https://example.test/', null],
  ['empty', '', null],
  ['not text', 42, null],
])('%s', (_name, text, expected) => {
  expect(externalLink(text)).toBe(expected);
});
