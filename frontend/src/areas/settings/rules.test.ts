import { describe, expect, test } from 'vitest';

import type { CliEntryView, UpdatePhase, UpdateView } from '../../client/settings';
import { cliAdvice, cliButtons, downloadShare, gigabytesToBytes, updateButtons, updatePhaseText, workerLimit } from './rules';

const release = { version: '1.2.0', notes: { en: 'n', zh: 'n' }, architecture: 'x86_64', distribution: 'deb',
  filename: 'f', sha256: 'a', size: 1000 };

const updateView = (phase: UpdatePhase, more: Partial<UpdateView> = {}): UpdateView => ({
  current_version: '1.0.0', phase, available: release, downloaded_bytes: 0, active_calls: 0, active_tasks: 0,
  error: null, can_install: true, package_ready: false, recovery: null, ...more,
});

describe('the words for an update failure', () => {
  test.each<[string, UpdateView, 'check' | 'download' | 'install' | null, string]>([
    ['a check this page started', updateView('failed'), 'check', 'settings_update_failed_check'],
    ['a download this page started', updateView('failed'), 'download', 'settings_update_failed_download'],
    ['a check that found no release', updateView('failed', { available: null }), null, 'settings_update_failed_check'],
    ['a download that received bytes', updateView('failed', { downloaded_bytes: 200 }), null, 'settings_update_failed_download'],
    ['an installation of a package ready', updateView('failed', { package_ready: true }), null, 'settings_update_failed_install'],
    ['a failure nothing tells apart', updateView('failed'), null, 'settings_update_phase_failed'],
    ['no failure', updateView('current', { available: null }), 'check', 'settings_update_phase_current'],
  ])('%s', (_name, view, started, text) => {
    expect(updatePhaseText(view, started)).toBe(text);
  });
});

describe('update buttons by phase', () => {
  // check, download, cancel, install, install blocked
  test.each<[string, UpdateView, [boolean, boolean, boolean, boolean, boolean]]>([
    ['idle', updateView('idle', { available: null }), [true, false, false, false, false]],
    ['checking', updateView('checking'), [false, false, false, false, false]],
    ['current', updateView('current', { available: null }), [true, false, false, false, false]],
    ['available', updateView('available'), [true, true, false, false, false]],
    ['downloading', updateView('downloading'), [false, false, true, false, false]],
    ['verifying', updateView('verifying'), [false, false, true, false, false]],
    ['ready', updateView('ready', { package_ready: true }), [true, false, false, true, false]],
    ['ready in a copy that cannot install', updateView('ready', { package_ready: true, can_install: false }),
      [true, false, false, true, true]],
    ['waiting', updateView('waiting', { package_ready: true }), [false, false, true, false, false]],
    ['installing', updateView('installing', { package_ready: true }), [false, false, false, false, false]],
    ['failed before a package', updateView('failed'), [true, true, false, false, false]],
    ['available in a copy that cannot install', updateView('available', { can_install: false }),
      [true, false, false, false, true]],
    ['failed with a package', updateView('failed', { package_ready: true }), [true, false, false, true, false]],
  ])('%s', (_name, view, [check, download, cancel, install, installBlocked]) => {
    expect(updateButtons(view)).toEqual({ check, download, cancel, install, installBlocked });
  });

  test.each<[unknown, unknown, number | null]>([
    [250, 1000, 0.25],
    [1000, 1000, 1],
    [0, 0, null],
  ])('%s of %s bytes is a share of %s', (downloaded, size, share) => {
    expect(downloadShare(updateView('downloading', { downloaded_bytes: downloaded as number, available: { ...release, size: size as number } }))).toBe(share);
  });
});

test.each<[string, string | null]>([
  ['1', '1000000000'],
  ['2.5', '2500000000'],
  ['0,000000001', '1'],
  ['18446744073.709551615', '18446744073709551615'],
  ['18446744073.709551616', null],
  ['0', null],
  ['-1', null],
  ['1e3', null],
  ['0.0000000001', null],
  ['', null],
])('%s GB is %s bytes', (typed, bytes) => {
  const answer = gigabytesToBytes(typed);
  expect(answer === null ? null : answer.value).toBe(bytes);
});

test.each<[string, number | null]>([
  ['1', 1],
  ['1000', 1000],
  ['0', null],
  ['1001', null],
  ['2.5', null],
  ['x', null],
])('a worker limit of "%s" is %s', (typed, limit) => {
  expect(workerLimit(typed)).toBe(limit);
});

const cliView = (more: Partial<CliEntryView>): CliEntryView => ({
  state: 'valid', entry_path: '/home/u/.local/bin/norvane', app_cli_path: '/opt/Norvane/norvane',
  path_contains_entry_directory: true, resolved_command: '/home/u/.local/bin/norvane', command_resolves_to_app_cli: true,
  daemon_available: true, ...more,
});

test.each<[string, CliEntryView, string[], { install: boolean; remove: boolean }]>([
  ['a working link', cliView({}), [], { install: false, remove: true }],
  ['no link yet', cliView({ state: 'missing', resolved_command: null, command_resolves_to_app_cli: false }), [],
    { install: true, remove: false }],
  ['a link whose folder is not on PATH', cliView({ path_contains_entry_directory: false, resolved_command: null,
    command_resolves_to_app_cli: false }), ['add_to_path'], { install: false, remove: true }],
  ['another norvane first on PATH', cliView({ resolved_command: '/usr/bin/norvane', command_resolves_to_app_cli: false }),
    ['shadowed'], { install: false, remove: true }],
  ['a broken link from a copy that is not installed', cliView({ state: 'broken', app_cli_path: null }),
    ['not_installed'], { install: false, remove: true }],
  ['something else at the place', cliView({ state: 'conflict' }), [], { install: false, remove: false }],
])('%s', (_name, view, advice, buttons) => {
  expect(cliAdvice(view)).toEqual(advice);
  expect(cliButtons(view)).toEqual(buttons);
});
