// @vitest-environment happy-dom
import { render } from 'preact';
import { useState } from 'preact/hooks';
import { act } from 'preact/test-utils';
import { afterEach, beforeEach, expect, test, vi } from 'vitest';

import { useRead } from '../areas/agents/use-read';
import { type SnapshotView, snapshotWatchInterval, useSnapshot } from '../areas/service';
import { call } from '../client/call';
import { resetServiceHealthForTesting, slowAfter } from '../client/service-health';
import { shown } from '../testing/shown';
import { type BannerState, ServiceBanner, bannerState } from './service-banner';
import { FailureView } from './common';
import { type ScriptedAnswer, type ScriptedBridge, answered, installScriptedBridge } from './scripted-bridge';

const ready = (native_connection: string | null): SnapshotView => ({
  status: 'ready',
  value: { native_connection, service: { daemon_role: 'standin' } },
});
const transport = (code: string) => ({ source: 'transport', failure: { code, submission: 'not_sent' } });
const failed = (failure: unknown): SnapshotView => ({ status: 'failed', failure });
const banner = (text: BannerState['text'], restart = false, recover = false): BannerState => ({ text, recover, restart });

test.each<[string, SnapshotView, BannerState | null]>([
  ['still loading', { status: 'loading' }, null],
  ['a ready connection', ready('ready'), null],
  ['no native connection reported', ready(null), null],
  ['a connection to recover', ready('recovery_required'), banner('banner_recovery_required', false, true)],
  ['a link lost for good is restarted', ready('restart_required'), banner('banner_restart_required', true)],
  ['a service of another copy', ready('not_owned'), banner('banner_not_owned')],
  ['a dead socket', failed(transport('transport_unavailable')), banner('banner_service_stopped', true)],
  ['no socket at all', failed(transport('locator_unavailable')), banner('banner_service_stopped', true)],
  ['the daemon of this desktop ended', failed({ source: 'native', code: 'RESIDENT_RESTART_REQUIRED' }),
    banner('banner_service_stopped', true)],
  ['a service that does not answer', failed(transport('deadline')), banner('banner_service_not_answering')],
  ['a service that is not running', failed({ source: 'native', code: 'RESIDENT_UNAVAILABLE' }),
    banner('failure_service_unavailable')],
  ['a daemon of another protocol is the area\'s to show', failed(transport('schema_incompatible')), null],
  ['another failure is the area\'s to show', failed({ source: 'native', code: 'DAEMON_STORAGE_LOCKED' }), null],
])('%s', (_name, view, expected) => {
  expect(bannerState(view)).toEqual(expected);
});

test('a read that failed for want of the service waits quietly; any other failure is told', () => {
  const quiet = shown(<FailureView failure={transport('transport_unavailable')} />);
  expect(quiet.textContent).toBe('Shown again once the local service answers.');
  expect(quiet.querySelector('[data-kind="service_wait"]')).not.toBeNull();
  const told = shown(<FailureView failure={transport('frame_invalid')} />);
  expect(told.querySelector('.failure')?.textContent).toContain('could not be read');
  // The failure's record stays in the element's data, never in a tooltip the pointer brings up.
  expect(quiet.querySelector('[title]')).toBeNull();
  expect(told.querySelector('[title]')).toBeNull();
  // A change that may have gone through is never hidden.
  const change = shown(<FailureView failure={transport('transport_unavailable')} change />);
  expect(change.querySelector('.failure')).not.toBeNull();
});

// A page of one card under the banner, as the shell draws them.
function Page() {
  const snapshot = useSnapshot(true);
  const agents = useRead(() => call<{ name: string }>('agent_home_summary'), []);
  return (
    <>
      <ServiceBanner snapshot={snapshot} />
      <section id="card">
        {agents.view.status === 'ready' ? <span id="agent">{agents.view.value.name}</span> : null}
        {agents.view.status === 'failed' ? <FailureView failure={agents.view.failure} /> : null}
      </section>
    </>
  );
}

let road: ScriptedBridge | null = null;
// What the service answers now: each command's answer, or a failure for all of them.
let service: 'up' | 'dead' | 'stalled' | 'hung' = 'up';
// The answers a hung service holds back until it answers again: each ends with a deadline.
let held: (() => void)[] = [];
// Commands that do not answer while the rest of the service does.
let stalledCommands = new Set<string>();
let agentName = 'Claude Code';
// The snapshot's word on the connection for protected steps, and the commands failing for want of it.
let connection = 'ready';
let lostCommands = new Set<string>();
const connectionLost = { source: 'native', code: 'TRUSTED_AUTHORITY_UNAVAILABLE' };

beforeEach(() => {
  vi.useFakeTimers();
  resetServiceHealthForTesting();
  service = 'up';
  held = [];
  stalledCommands = new Set();
  connection = 'ready';
  lostCommands = new Set();
  road = installScriptedBridge((command): ScriptedAnswer => {
    if (stalledCommands.has(command)) return { ok: false, value: transport('deadline') };
    if (lostCommands.has(command)) return { ok: false, value: connectionLost };
    if (command === 'recover_native_connection') {
      connection = 'ready';
      return answered(null);
    }
    if (command === 'restart_desktop' || command === 'quit_desktop') return answered(null);
    if (service === 'dead') return { ok: false, value: transport('transport_unavailable') };
    if (service === 'stalled') return { ok: false, value: transport('deadline') };
    if (service === 'hung') return new Promise((resolve) => held.push(() => resolve({ ok: false, value: transport('deadline') })));
    if (command === 'desktop_snapshot') return answered({ native_connection: connection, service: { daemon_role: 'role_all' } });
    return answered({ name: agentName });
  });
});

afterEach(() => {
  road?.remove();
  vi.useRealTimers();
});

const pass = (millis: number) =>
  act(async () => {
    await vi.advanceTimersByTimeAsync(millis);
  });

async function showPage(): Promise<HTMLElement> {
  let page: HTMLElement | null = null;
  await act(() => {
    page = shown(<Page />);
  });
  await pass(0);
  return page as unknown as HTMLElement;
}

const reads = (command: string) => road?.calls.filter((entry) => entry.command === command).length ?? 0;

test('a stopped service shows one banner with the way back, and no card keeps what it read before', async () => {
  const page = await showPage();
  expect(page.querySelector('#agent')?.textContent).toBe('Claude Code');
  expect(page.querySelector('#service-banner')).toBeNull();

  service = 'dead';
  await pass(snapshotWatchInterval + 500);
  expect(page.querySelector('#service-banner')?.getAttribute('data-reason')).toBe('banner_service_stopped');
  expect(page.querySelector('#agent')).toBeNull();
  expect(page.querySelector('#card [data-kind="service_wait"]')).not.toBeNull();
  expect(page.textContent).not.toContain('transport_unavailable');

  page.querySelector<HTMLButtonElement>('#restart-desktop')?.click();
  await pass(0);
  expect(reads('restart_desktop')).toBe(1);
});

test('a card that failed for want of the service is read again by itself once the service answers', async () => {
  service = 'stalled';
  const page = await showPage();
  expect(page.querySelector('#service-banner')?.getAttribute('data-reason')).toBe('banner_service_not_answering');
  expect(page.querySelector('#card [data-kind="service_wait"]')).not.toBeNull();
  // While anything fails the snapshot is read every second.
  const before = reads('desktop_snapshot');
  await pass(3000);
  expect(reads('desktop_snapshot') - before).toBeGreaterThanOrEqual(2);

  agentName = 'Codex';
  service = 'up';
  await pass(1500);
  expect(page.querySelector('#service-banner')).toBeNull();
  expect(page.querySelector('#agent')?.textContent).toBe('Codex');
  agentName = 'Claude Code';
});

test('a card that failed while the snapshot still answered is read again at the snapshot\'s next answer', async () => {
  stalledCommands.add('agent_home_summary');
  const page = await showPage();
  expect(page.querySelector('#card [data-kind="service_wait"]')).not.toBeNull();
  // The card is read again at most once a second while it keeps failing.
  await pass(3000);
  expect(reads('agent_home_summary')).toBeLessThanOrEqual(5);
  stalledCommands.clear();
  await pass(1500);
  expect(page.querySelector('#agent')?.textContent).toBe('Claude Code');
  expect(page.querySelector('#service-banner')).toBeNull();
});

test('a card whose protected step found the connection lost is read again once Recover mends it', async () => {
  connection = 'recovery_required';
  lostCommands.add('agent_home_summary');
  const page = await showPage();
  expect(page.querySelector('#service-banner')?.getAttribute('data-reason')).toBe('banner_recovery_required');
  expect(page.querySelector('#card .failure')).not.toBeNull();
  // Nothing mends the connection by itself, so nothing is read again meanwhile.
  await pass(3000);
  expect(reads('agent_home_summary')).toBe(1);

  // The daemon answers the step again; the banner's Recover mends the connection.
  lostCommands.clear();
  await act(() => page.querySelector<HTMLButtonElement>('#recover-connection')?.click());
  await pass(0);
  expect(page.querySelector('#service-banner')).toBeNull();
  expect(page.querySelector('#card .failure')).toBeNull();
  expect(page.querySelector('#agent')?.textContent).toBe('Claude Code');
});

// A card and a change of its own, as an area draws them: the change's failure line stays until the change
// succeeds, or the service answers again.
function ChangePage() {
  const snapshot = useSnapshot(true);
  const [failure, setFailure] = useState<unknown>(null);
  const change = async () => {
    const answer = await call('apply_change');
    setFailure(answer.ok ? null : answer.failure);
  };
  return (
    <>
      <ServiceBanner snapshot={snapshot} />
      <button id="change" type="button" onClick={() => void change()} />
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </>
  );
}

test('a read that waits long says at once that the service is slow, until an answer comes', async () => {
  const page = await showPage();
  expect(page.querySelector('#service-banner')).toBeNull();
  service = 'hung';
  // The next read of the snapshot waits; a few seconds later the banner says why nothing comes.
  await pass(snapshotWatchInterval + 500);
  expect(page.querySelector('#service-banner')).toBeNull();
  await pass(slowAfter);
  expect(page.querySelector('#service-banner')?.getAttribute('data-reason')).toBe('banner_service_slow');
  expect(page.querySelector('#service-banner')?.textContent).toContain('The local service is slow to answer');
  // Its deadline ends the read: the service does not answer.
  service = 'stalled';
  for (const answer of held.splice(0)) answer();
  await pass(0);
  expect(page.querySelector('#service-banner')?.getAttribute('data-reason')).toBe('banner_service_not_answering');
  service = 'up';
  await pass(1500);
  expect(page.querySelector('#service-banner')).toBeNull();
});

test('a change that failed for want of the service loses its failure line once the service answers again', async () => {
  let page: HTMLElement | null = null;
  await act(() => {
    page = shown(<ChangePage />);
  });
  await pass(0);
  const shownPage = page as unknown as HTMLElement;
  service = 'stalled';
  await act(() => shownPage.querySelector<HTMLButtonElement>('#change')?.click());
  await pass(0);
  expect(shownPage.querySelector('.failure')).not.toBeNull();
  // Still down: the line stays.
  await pass(1500);
  expect(shownPage.querySelector('.failure')).not.toBeNull();
  service = 'up';
  await pass(1500);
  expect(shownPage.querySelector('.failure')).toBeNull();
  // A failure of the change itself is not the service's, and stays.
  stalledCommands.clear();
  road?.remove();
  road = installScriptedBridge((command) =>
    command === 'apply_change' ? { ok: false, value: { source: 'native', code: 'DAEMON_STORAGE_LOCKED' } } : answered({ native_connection: 'ready' }),
  );
  await act(() => shownPage.querySelector<HTMLButtonElement>('#change')?.click());
  await pass(1500);
  expect(shownPage.querySelector('.failure')).not.toBeNull();
});

test('while the banner shows, the room it takes at the window foot is on the document, and goes with it', async () => {
  const root = document.documentElement;
  const host = shown(<ServiceBanner snapshot={{ view: ready('not_owned'), busy: false, reload: () => undefined }} />);
  expect(host.querySelector('#service-banner')).not.toBeNull();
  expect(root.style.getPropertyValue('--banner-room')).toMatch(/^\d+px$/);
  await act(() => {
    render(<ServiceBanner snapshot={{ view: ready('ready'), busy: false, reload: () => undefined }} />, host);
  });
  expect(host.querySelector('#service-banner')).toBeNull();
  expect(root.style.getPropertyValue('--banner-room')).toBe('');
});
