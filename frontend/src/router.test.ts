import { expect, test } from 'vitest';

import { areaOf } from './router';

test.each([
  ['/', 'home'],
  ['/index.html', 'home'],
  ['/home', 'home'],
  ['/settings', 'settings'],
  ['/settings/updates', 'settings'],
  ['/settings/', 'settings'],
  ['/unknown/place', 'home'],
  ['/Settings', 'home'],
])('%s shows %s', (path, area) => {
  expect(areaOf(path)).toBe(area);
});
