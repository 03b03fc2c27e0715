// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { afterEach, expect, test, vi } from 'vitest';

import { type ScriptedBridge, answered, installScriptedBridge, refused } from '../../components/scripted-bridge';
import { ListenerSection } from './listener';

let road: ScriptedBridge | null = null;
let host: HTMLElement | null = null;

afterEach(() => {
  if (host) render(null, host);
  host?.remove();
  road?.remove();
  road = null;
});

const status = {
  config: { schema_version: 1, desired: { address: '127.0.0.1', port_mode: 'automatic' } },
  connect_address: '127.0.0.1:4141',
  suggested_agent_base_url: 'http://127.0.0.1:4141',
  existing_agent_count: 0,
  ready: true,
};

// A refused apply is about the choice that was applied: once the user changes the choice (the scope, or the
// consent to listen beyond this computer), the refusal goes.
test.each([
  ['choosing the other scope', '#listener-local'],
  ['taking back the consent', '#listener-consent'],
])('a refusal of the listener card goes on %s', async (_, changed) => {
  document.documentElement.lang = 'en';
  road = installScriptedBridge((command) =>
    command === 'gateway_listener_apply' ? refused('GATEWAY_LISTENER_ADDRESS_UNAVAILABLE') : answered(status),
  );
  host = document.createElement('div');
  document.body.append(host);
  await act(() => render(<ListenerSection />, host as HTMLElement));
  await vi.waitFor(() => expect(host?.querySelector('#listener-external')).not.toBeNull());
  await act(() => host?.querySelector<HTMLInputElement>('#listener-external')?.click());
  await act(() => host?.querySelector<HTMLInputElement>('#listener-consent')?.click());
  await act(() => host?.querySelector<HTMLButtonElement>('#listener-apply')?.click());
  await vi.waitFor(() => expect(host?.querySelector('.failure')).not.toBeNull());
  await act(() => host?.querySelector<HTMLInputElement>(changed)?.click());
  expect(host?.querySelector('.failure')).toBeNull();
});
