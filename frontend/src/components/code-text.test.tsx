// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, describe, expect, test } from 'vitest';

import type { ConnectionCheckView, NetworkRouteView } from '../client/models';
import { CheckStages, RouteView } from '../areas/models/check-view';
import { CodeText, FailureView, ReasonText } from './common';
import { TitleBar } from './title-bar';

afterEach(() => {
  render(null, document.body);
  document.documentElement.lang = 'en';
});

// How often `code` occurs in the page's text.
const occurrences = (code: string) => document.body.textContent?.split(code).length ?? 1;

const check = {
  candidate: {},
  reachability: 'reachable',
  authentication: 'verified',
  directory: 'partial',
  protocol: 'inconclusive',
  inference: 'not_run',
  issues: [
    { code: 'DIRECTORY_PARTIAL', message_key: 'model_check.directory_partial', retryable: true },
    { code: 'SOMETHING_NEW', message_key: 'model_check.something_new', retryable: false },
  ],
} as unknown as ConnectionCheckView;

describe.each([
  ['en', 'Only part of the service’s model list could be read.', 'The check found a problem Norvane has no description for.'],
  ['zh-CN', '只读取到服务模型列表的一部分', '检查发现了一个 Norvane 无法说明的问题。'],
])('in %s', (lang, known, unknown) => {
  test('each check issue reads as a sentence with its code once, in a closed Details fold', () => {
    document.documentElement.lang = lang;
    render(<CheckStages check={check} />, document.body);
    const items = [...document.querySelectorAll('.check-issues li')];
    expect(items[0]?.textContent).toContain(known);
    expect(items[1]?.textContent).toContain(unknown);
    for (const code of ['DIRECTORY_PARTIAL', 'SOMETHING_NEW']) {
      expect(occurrences(code) - 1).toBe(1);
      expect(document.querySelector(`[data-issue="${code}"] details.details-fold:not([open]) .failure-code`)?.textContent).toBe(code);
    }
  });
});

test('a route failure names its phase in words, not as a record', () => {
  const route = {
    mode: 'manual',
    route: 'proxy',
    reason: 'selected_proxy',
    destination: '127.0.0.1:8080',
    failure: { phase: 'proxy_connect', code: 'PROXY_CONNECT_REFUSED', retryable: true },
  } as unknown as NetworkRouteView;
  render(<RouteView route={route} />, document.body);
  const text = document.body.textContent ?? '';
  expect(text).toContain('It failed while connecting to the proxy. Trying again may help.');
  // The address and the failure's sentence stand apart, not run together.
  expect(text).toContain('127.0.0.1:8080 · It failed');
  expect(text).not.toContain('{');
  expect(occurrences('PROXY_CONNECT_REFUSED') - 1).toBe(1);
  expect(document.querySelector('details.details-fold .failure-code')?.textContent).toBe('PROXY_CONNECT_REFUSED');
});

// The text of the page outside any Details fold.
function textOutsideFolds(): string {
  const copy = document.body.cloneNode(true) as HTMLElement;
  for (const fold of copy.querySelectorAll('details.details-fold')) fold.remove();
  return copy.textContent ?? '';
}

describe.each([
  ['en', 'Details', 'Code'],
  ['zh-CN', '详细信息', '代码'],
])('in %s a code for support', (lang, summary, label) => {
  test.each([
    ['a failed change', <FailureView failure={{ code: 'CODEX_DESKTOP_PREPARE_FAILED', message: 'x' }} change />, 'CODEX_DESKTOP_PREPARE_FAILED'],
    ['a failed read', <FailureView failure={{ code: 'UPGRADE_CATALOG_UNAVAILABLE', message: 'x' }} />, 'UPGRADE_CATALOG_UNAVAILABLE'],
    ['a finding', <CodeText code="DIRECTORY_PARTIAL" />, 'DIRECTORY_PARTIAL'],
    ['a reason with no words of the page', <ReasonText reason="SOMETHING_UNHEARD_OF" />, 'SOMETHING_UNHEARD_OF'],
  ])('after %s stands only in the closed fold', (_case, view, code) => {
    document.documentElement.lang = lang;
    render(view, document.body);
    expect(textOutsideFolds()).not.toContain(code);
    expect(textOutsideFolds().trim()).not.toBe('');
    const fold = document.querySelector('details.details-fold') as HTMLDetailsElement;
    expect(fold.open).toBe(false);
    expect(fold.querySelector('summary')?.textContent).toBe(summary);
    expect(fold.textContent).toContain(`${label} ${code}`);
  });
});

test.each([
  ['transport_unavailable', 'Service stopped', 'The connection to the local service failed.'],
  ['deadline', 'Service not answering', 'The local service did not answer in time.'],
  ['frame_invalid', 'Not connected', 'The local service sent an answer that could not be read.'],
])('the service chip says in words why the service cannot be read (%s), the code only in its tooltip', (code, text, title) => {
  const failure = { source: 'transport', failure: { code, submission: 'not_sent' } };
  render(<TitleBar snapshot={{ status: 'failed', failure }} />, document.body);
  const chip = document.querySelector('#service-chip') as HTMLElement;
  expect(chip.textContent).toBe(text);
  expect(chip.title).toBe(`${title} (${code})`);
});
