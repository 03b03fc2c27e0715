// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge, refused } from '../components/scripted-bridge';
import '../testing/shown';
import { DiagnosticsSection } from './diagnostics';

let road: ScriptedBridge | null = null;

afterEach(() => {
  road?.remove();
  road = null;
});

// Read from the status, the code of a settings file that cannot be saved means that the stored level could
// not be read: the card says so, and not that anything failed to save.
test.each([
  ['en', 'The stored log settings could not be read', 'could not be saved'],
  ['zh', '无法读取已保存的日志设置', '无法保存'],
])('a settings file the status could not read is named unreadable, in %s', async (language, words, saving) => {
  document.documentElement.lang = language;
  road = installScriptedBridge(() =>
    answered({
      schema: 'norvane.diagnostic-status/v1',
      settings: { revision: 0, level: 'info', error: 'settings_unwritable' },
      logs_directory_available: true,
    }),
  );
  const page = document.createElement('div');
  document.body.append(page);
  await act(() => render(<DiagnosticsSection />, page));
  await vi.waitFor(() => expect(page.querySelector('[data-fact="problem"]')).not.toBeNull());
  const problem = page.querySelector('[data-fact="problem"]')?.textContent ?? '';
  expect(problem).toContain(words);
  expect(problem).not.toContain(saving);
});

// The folder a failure names is the one the desktop reports (here under a data home of the user's choice),
// not where the log would be by default; without a folder, the texts name none.
test.each([
  ['en', 'Check the folder ~/data/ai.norvane.desktop/diagnostics.'],
  ['zh', '请检查文件夹 ~/data/ai.norvane.desktop/diagnostics。'],
])('a refused log folder is named as the desktop reports it, in %s', async (language, words) => {
  document.documentElement.lang = language;
  const status = {
    schema: 'norvane.diagnostic-status/v1',
    settings: { revision: 0, level: 'info' },
    logs_directory_available: true,
    logs_directory: '~/data/ai.norvane.desktop/diagnostics',
  };
  road = installScriptedBridge((command) =>
    command === 'open_diagnostic_directory' ? refused('path_unsafe') : answered(status),
  );
  const page = document.createElement('div');
  document.body.append(page);
  await act(() => render(<DiagnosticsSection />, page));
  await vi.waitFor(() => expect(page.querySelector<HTMLButtonElement>('#open-log-folder')?.disabled).toBe(false));
  await act(() => page.querySelector<HTMLButtonElement>('#open-log-folder')?.click());
  await vi.waitFor(() => expect(page.querySelector('.failure')).not.toBeNull());
  const failure = page.querySelector('.failure')?.textContent ?? '';
  expect(failure).toContain(words);
  expect(failure).not.toContain('.local/share');
  page.remove();
});

test('without a log folder the texts name none', async () => {
  document.documentElement.lang = 'en';
  road = installScriptedBridge(() =>
    answered({
      schema: 'norvane.diagnostic-status/v1',
      settings: { revision: 0, level: 'info', error: 'diagnostics_unavailable' },
      logs_directory_available: false,
    }),
  );
  const page = document.createElement('div');
  document.body.append(page);
  await act(() => render(<DiagnosticsSection />, page));
  await vi.waitFor(() => expect(page.querySelector('[data-fact="problem"]')).not.toBeNull());
  const problem = page.querySelector('[data-fact="problem"]')?.textContent ?? '';
  expect(problem).toContain('The diagnostic log is not available');
  expect(problem).not.toContain('folder is');
  expect(problem).not.toContain('{folder}');
  page.remove();
});
