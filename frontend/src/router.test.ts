import { expect, test } from 'vitest';

import { areaOf, subpathOf } from './router';

test.each([
  ['/', 'home'],
  ['/index.html', 'home'],
  ['/home', 'home'],
  ['/settings', 'settings'],
  ['/settings/updates', 'settings'],
  ['/settings/', 'settings'],
  ['/unknown/place', 'home'],
  ['/Settings', 'home'],
  ['/trial', 'trial'],
  ['/models/sources/s1', 'models'],
  ['/routing', 'routing'],
  ['/agents/codex', 'agents'],
  ['/sessions', 'sessions'],
])('%s shows %s', (path, area) => {
  expect(areaOf(path)).toBe(area);
});

test.each([
  ['/', []],
  ['/models', []],
  ['/models/sources/s1', ['sources', 's1']],
  ['/sessions//abc/', ['abc']],
])('%s has the area pages %j', (path, rest) => {
  expect(subpathOf(path)).toEqual(rest);
});
