// @vitest-environment happy-dom
import { expect, test } from 'vitest';

import { shown } from '../testing/shown';
import { StartupSection } from './startup';

const fullDisk = {
  state: 'failed',
  code: 'GATEWAY_LISTENER_CONFIG_UNAVAILABLE',
  cause: "There is no space left on the disk that holds Norvane's data (/data). Free some space on that disk, then start Norvane again.",
  advice: 'free_disk_space',
  recovery_available: true,
};

test.each([
  ['en', 'There is no space left on the disk that holds Norvane’s data. Free some space on that disk, then start Norvane again.'],
  ['zh', '保存 Norvane 数据的磁盘已没有剩余空间。请在该磁盘上释放一些空间，然后重新启动 Norvane。'],
])('a start that failed on a full disk says what to do first, in %s', (language, advice) => {
  document.documentElement.lang = language;
  const page = shown(<StartupSection view={{ status: 'ready', value: fullDisk }} />);
  expect(page.querySelector('#startup-advice')?.textContent).toBe(advice);
});

test('a failed start without advice shows none', () => {
  const page = shown(<StartupSection view={{ status: 'ready', value: { ...fullDisk, advice: null } }} />);
  expect(page.querySelector('#startup-advice')).toBeNull();
});
