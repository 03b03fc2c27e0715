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

// The restart an apply or a reset asks for loads the window again; the card then says what it applied, once,
// and a listener already open to the network shows as such, with nothing left to consent to.
test.each([
  ['an apply for this computer', '#listener-apply', '#listener-local', '127.0.0.1', 'The service now listens on this computer only, at 127.0.0.1:4141.'],
  ['an apply for the network', '#listener-apply', '#listener-external', '0.0.0.0', 'The service now listens on the network too; agents on this computer connect at 127.0.0.1:4141.'],
  ['a reset', '#listener-recover', null, '127.0.0.1', 'The listener was reset and Norvane restarted.'],
])('after %s the card says what the restart applied', async (_, action, choice, after, said) => {
  document.documentElement.lang = 'en';
  const start = choice === '#listener-local' ? '0.0.0.0' : '127.0.0.1';
  let address = start;
  // A working change restarts the application before it answers: the answer never comes.
  road = installScriptedBridge((command) =>
    command === 'gateway_listener_status'
      ? answered({ ...status, config: { ...status.config, desired: { ...status.config.desired, address } } })
      : new Promise(() => undefined),
  );
  host = document.createElement('div');
  document.body.append(host);
  await act(() => render(<ListenerSection />, host as HTMLElement));
  await vi.waitFor(() => expect(host?.querySelector('#gateway-listener[data-status="ready"]')).not.toBeNull());
  if (choice !== null) await act(() => host?.querySelector<HTMLInputElement>(choice)?.click());
  if (choice === '#listener-external') await act(() => host?.querySelector<HTMLInputElement>('#listener-consent')?.click());
  await act(() => host?.querySelector<HTMLButtonElement>(action)?.click());
  if (action === '#listener-recover') await act(() => host?.querySelector<HTMLButtonElement>('#listener-recover-confirm')?.click());
  await vi.waitFor(() => expect(host?.querySelector('#listener-restarting')).not.toBeNull());
  // The window loads again, with the listener as the restart left it.
  address = after;
  await act(() => render(null, host as HTMLElement));
  await act(() => render(<ListenerSection />, host as HTMLElement));
  await vi.waitFor(() => expect(host?.querySelector('#listener-done')?.textContent).toContain(said));
  // No consent box is offered: it is absent, or keeps its room hidden while the local choice stands.
  expect(host?.querySelector('label.consent:not([aria-hidden]) #listener-consent')).toBeNull();
  expect(host?.querySelector('#listener-external-on') !== null).toBe(after === '0.0.0.0');
  // Said once: a later visit shows the card alone.
  await act(() => render(null, host as HTMLElement));
  await act(() => render(<ListenerSection />, host as HTMLElement));
  await vi.waitFor(() => expect(host?.querySelector('#listener-apply')).not.toBeNull());
  expect(host?.querySelector('#listener-done')).toBeNull();
});
