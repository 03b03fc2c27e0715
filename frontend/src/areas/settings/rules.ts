// The settings area's rules, kept apart from the views so that they read as tables.
import type { CliEntryView, UpdatePhase, UpdateView } from '../../client/settings';
import type { TextKey } from '../../texts';
import { LosslessNumber, approximate } from '../../client/json';

export const busyPhases: readonly UpdatePhase[] = ['checking', 'downloading', 'verifying', 'waiting', 'installing'];

export const updatePollInterval = 500;

export interface UpdateButtons {
  check: boolean;
  download: boolean;
  cancel: boolean;
  install: boolean;
  // An update is there to download or install, but this copy cannot install one (installed for all users,
  // or not started from an installed application): Download is not offered and Install cannot run.
  installBlocked: boolean;
}

// Which update buttons a view offers.
export function updateButtons(view: UpdateView): UpdateButtons {
  const phase = view.phase;
  const install = (phase === 'ready' || phase === 'failed') && view.package_ready;
  const downloadable = (phase === 'available' || phase === 'failed') && !view.package_ready && view.available !== null;
  return {
    check: !busyPhases.includes(phase),
    download: downloadable && view.can_install,
    cancel: phase === 'downloading' || phase === 'verifying' || phase === 'waiting',
    install,
    installBlocked: (install || downloadable) && !view.can_install,
  };
}

export type UpdateStep = 'check' | 'download' | 'install';

// The words for an update's state. A failure names the step that failed: the one this page started when it
// started one, else the one the view shows it reached (a package ready failed to install, bytes received
// failed to download, no release found failed to check); when neither tells, all three are named.
export function updatePhaseText(view: UpdateView, started: UpdateStep | null): TextKey {
  if (view.phase !== 'failed') return `settings_update_phase_${view.phase}` as TextKey;
  const received = approximate(view.downloaded_bytes);
  const step: UpdateStep | null =
    started ??
    (view.package_ready ? 'install' : Number.isFinite(received) && received > 0 ? 'download' : view.available === null ? 'check' : null);
  return step === null ? 'settings_update_phase_failed' : `settings_update_failed_${step}`;
}

// The share of the package received, 0 to 1; null when the size is not known.
export function downloadShare(view: UpdateView): number | null {
  const size = approximate(view.available?.size);
  const received = approximate(view.downloaded_bytes);
  if (!Number.isFinite(size) || size <= 0 || !Number.isFinite(received)) return null;
  return Math.min(1, Math.max(0, received / size));
}

const gigabyte = 1_000_000_000n;
const largest = 18_446_744_073_709_551_615n;

// A size typed in GB (10^9 bytes, up to nine decimals) as bytes; null when it is not a positive size.
export function gigabytesToBytes(text: string): LosslessNumber | null {
  const match = /^\s*(\d{1,11})(?:[.,](\d{1,9}))?\s*$/.exec(text);
  if (match === null) return null;
  const whole = BigInt(match[1] ?? '0');
  const fraction = BigInt((match[2] ?? '').padEnd(9, '0'));
  const bytes = whole * gigabyte + fraction;
  if (bytes <= 0n || bytes > largest) return null;
  return new LosslessNumber(bytes.toString());
}

// Bytes shown in GB, with up to two decimals and no trailing zeros.
export function bytesToGigabytes(bytes: unknown): string {
  const value = approximate(bytes);
  if (!Number.isFinite(value)) return '';
  return (Math.round((value / 1e9) * 100) / 100).toString();
}

// The store's condition as the page tells it: blocked and pending have texts of their own.
export function capacityCondition(state: string): 'blocked' | 'pending' | 'ready' {
  return state === 'blocked' || state === 'pending' ? state : 'ready';
}

export type CliAdvice = 'add_to_path' | 'shadowed' | 'not_installed';

// What the user should still do for the link to work from a terminal.
export function cliAdvice(view: CliEntryView): CliAdvice[] {
  const advice: CliAdvice[] = [];
  if (view.app_cli_path === null) advice.push('not_installed');
  if (view.state === 'valid' && !view.path_contains_entry_directory) advice.push('add_to_path');
  if (view.state === 'valid' && view.resolved_command !== null && !view.command_resolves_to_app_cli) {
    advice.push('shadowed');
  }
  return advice;
}

// Install creates or repairs a link; remove deletes one Norvane owns. Nothing touches a conflict, and
// Install waits for an installed copy of Norvane to point the link into.
export function cliButtons(view: CliEntryView): { install: boolean; remove: boolean } {
  return {
    install: (view.state === 'missing' || view.state === 'broken') && view.app_cli_path !== null,
    remove: view.state === 'valid' || view.state === 'broken',
  };
}

// Worker concurrency as typed: a whole number from 1 to 1000, or null.
export function workerLimit(text: string): number | null {
  if (!/^\s*\d{1,4}\s*$/.test(text)) return null;
  const value = Number(text.trim());
  return value >= 1 && value <= 1000 ? value : null;
}
