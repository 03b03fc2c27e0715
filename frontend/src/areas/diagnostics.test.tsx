// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge } from '../components/scripted-bridge';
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
