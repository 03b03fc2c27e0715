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

// A settings file the status could not read, and an entry in its place that is no file, are each said as
// what they are, naming the entry: not as a save that failed nor as a log folder that is not private, and the
// log folder, which is fine, can still be opened.
test.each([
  ['en', 'settings_unreadable', 'The stored log settings could not be read', 'could not be saved'],
  ['zh', 'settings_unreadable', '无法读取已保存的日志设置', '无法保存'],
  ['en', 'settings_file_unsafe', 'The entry settings.json in the log folder ~/x/diagnostics is not a file', 'not a private folder'],
  ['zh', 'settings_file_unsafe', '日志文件夹 ~/x/diagnostics 中的 settings.json 不是你的文件', '不是你的私有文件夹'],
])('a settings file in %s with %s is named as it is', async (language, code, words, wrong) => {
  document.documentElement.lang = language;
  road = installScriptedBridge(() =>
    answered({
      schema: 'norvane.diagnostic-status/v1',
      settings: { revision: 0, level: 'info', error: code },
      logs_directory_available: true,
      logs_directory: '~/x/diagnostics',
    }),
  );
  const page = document.createElement('div');
  document.body.append(page);
  await act(() => render(<DiagnosticsSection />, page));
  await vi.waitFor(() => expect(page.querySelector('[data-fact="problem"]')).not.toBeNull());
  const problem = page.querySelector('[data-fact="problem"]')?.textContent ?? '';
  expect(problem).toContain(words);
  expect(problem).not.toContain(wrong);
  expect(page.querySelector<HTMLButtonElement>('#open-log-folder')?.disabled).toBe(false);
  page.remove();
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
