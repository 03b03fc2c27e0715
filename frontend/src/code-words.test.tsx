// @vitest-environment happy-dom
// The failure codes' words come after the page's first script: a view that tells a failure or a code before
// they came shows nothing of it until they are there, then its words, as it would have with them at hand.
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

afterEach(() => {
  render(null, document.body);
});

type Common = typeof import('./components/common');
type TitleBarModule = typeof import('./components/title-bar');

const failedSnapshot = {
  status: 'failed',
  failure: { source: 'backend', envelope: { error: { code: 'RESIDENT_RESTART_REQUIRED', retryable: false } } },
};

test.each<[string, (views: { common: Common; titleBar: TitleBarModule }) => preact.JSX.Element, string, string]>([
  [
    'a failed command',
    ({ common }) => <common.FailureView failure={failedSnapshot.failure} />,
    '.failure[data-code="RESIDENT_RESTART_REQUIRED"]',
    'The local service has stopped. Restart Norvane to start it again.',
  ],
  [
    'a code sent as a finding',
    ({ common }) => <common.CodeText code="CONFIRMATION_STALE" />,
    '[data-code-text="CONFIRMATION_STALE"]',
    'This request was interrupted. Start it again.',
  ],
  [
    'the service chip of a snapshot that could not be read',
    ({ titleBar }) => <titleBar.TitleBar snapshot={failedSnapshot as never} />,
    '#service-chip[data-code="RESIDENT_RESTART_REQUIRED"]',
    'The local service has stopped. Restart Norvane to start it again. (RESIDENT_RESTART_REQUIRED)',
  ],
])('%s is told in its words once they came, and not before', async (_, view, selector, words) => {
  // The page's own modules afresh, as the first script has them: without the codes' words.
  vi.resetModules();
  const codeWords = await import('./code-words');
  const views = { common: await import('./components/common'), titleBar: await import('./components/title-bar') };
  expect(codeWords.loadedCodeWords()).toBeNull();

  await act(() => {
    render(view(views), document.body);
  });
  expect(document.querySelector(selector)).toBeNull();

  await act(async () => {
    await codeWords.loadCodeWords();
  });
  const told = document.querySelector(selector);
  expect(told).not.toBeNull();
  expect(`${told?.textContent ?? ''} ${told?.getAttribute('title') ?? ''}`).toContain(words);
});
