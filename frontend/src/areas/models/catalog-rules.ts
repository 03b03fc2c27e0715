// The rules of the subscriptions, scans, directory, feed and decision-service pages that do not need the
// page itself: what is sent, what an answer means, which buttons are offered.
import { failureCode } from '../../client/failure';
import { numberText } from '../../client/json';
import type {
  Announcement,
  ConnectionPoint,
  DecisionServiceView,
  DecisionTestCheck,
  FeedRemovalPreview,
  MetadataListing,
  NativeTarget,
} from '../../client/models-catalog';

// ----- Subscriptions -----

// A check in one of these states is still running and is read again until it ends.
export const runningCheckStates: ReadonlySet<string> = new Set(['checking']);

// How often a running subscription check is read again.
export const checkPollMillis = 1000;

// A verified check holds a validation the next check of another candidate waits on: the page offers to
// release it.
export function releasableValidation(status: string): boolean {
  return status === 'verified' || status === 'retained';
}

// ----- Local scans -----

// The folder the user typed for a Hermes installation: none when the field is empty, a target when it is
// an absolute path, and 'invalid' otherwise.
export function hermesTarget(folder: string): NativeTarget | null | 'invalid' {
  const trimmed = folder.trim();
  if (trimmed === '') return null;
  if (!trimmed.startsWith('/') || trimmed.includes('\0')) return 'invalid';
  return { kind: 'hermes', config_root: trimmed };
}

// A scanned connection can be prepared when the daemon gave it a discovery reference; the others are
// explained by what the daemon says is required.
export function preparable(point: ConnectionPoint): boolean {
  return point.discovery !== null;
}

// The points the page lists: those that name a catalogue option or a provider of their own.
export function listedPoints(points: readonly ConnectionPoint[]): ConnectionPoint[] {
  return points.filter((point) => point.connection_option_id !== null || point.native_provider_id !== null);
}

// The two needs the page explains in its own words; any other is shown as the daemon names it.
export const knownScanActions: ReadonlySet<string> = new Set(['registered_model_required', 'credential_import_required']);

// Whether a scan diagnostic concerns the default Hermes installation, which the page points out.
export function hermesDiagnostic(diagnostics: readonly unknown[]): boolean {
  return diagnostics.some(
    (entry) => typeof entry === 'object' && entry !== null && (entry as { agent_id?: unknown }).agent_id === 'agent_hermes_default',
  );
}

// ----- The model directory -----

export const directoryKinds = ['model_metadata', 'provider', 'access_product', 'price', 'evidence_source'] as const;
export type DirectoryKind = (typeof directoryKinds)[number];

export const directoryPageSize = 50;
export const directorySearchLimit = 256;

// The related records looked up for a model record, pinned to the page's snapshot.
export const relatedKinds = ['evidence_source', 'client_run', 'inference_rule'] as const;

// The listing asked for: one kind, 50 per page, the search trimmed and left out when empty.
export function directoryListing(kind: DirectoryKind, search: string, cursor: string | null): MetadataListing {
  const trimmed = search.trim().slice(0, directorySearchLimit);
  return { kind, search: trimmed === '' ? null : trimmed, page_size: directoryPageSize, cursor };
}

// A failure telling that the directory moved on since the page was read.
export function directoryStale(failure: unknown): boolean {
  const code = failureCode(failure) ?? backendCode(failure);
  return code !== null && code.toLowerCase().includes('stale');
}

// A listing refused as a stale preview is tried again these many milliseconds later, in turn.
export function directoryRetryDelays(failure: unknown): readonly number[] {
  const code = failureCode(failure) ?? backendCode(failure);
  return code === 'CHANGE_PREVIEW_STALE' || code === 'application.error.change_preview_stale' ? [40, 80] : [];
}

function backendCode(failure: unknown): string | null {
  if (typeof failure !== 'object' || failure === null) return null;
  const envelope = (failure as { envelope?: { error?: { code?: unknown } | null } }).envelope;
  const code = envelope?.error?.code;
  return typeof code === 'string' ? code : null;
}

// ----- The model feed -----

const successfulAttempts: ReadonlySet<string> = new Set(['ok', 'not_modified', 'already_current', 'not_published']);
const knownFailedAttempts: ReadonlySet<string> = new Set(['network', 'size', 'schema', 'validation', 'older_sequence']);

// How the last retrieval attempt is told: a success, a known failure, or an incomplete check for any other
// result.
export function attemptOutcome(result: string): 'success' | 'failed' | 'incomplete' {
  if (successfulAttempts.has(result)) return 'success';
  if (knownFailedAttempts.has(result)) return 'failed';
  return 'incomplete';
}

const knownDiscardReasons: ReadonlySet<string> = new Set([
  'feed_state_invalid',
  'feed_state_newer_schema',
  'feed_activation_requires_restart',
]);

export function discardReason(reason: string | undefined): string {
  return reason !== undefined && knownDiscardReasons.has(reason) ? reason : 'other';
}

// The new models are the first six announcements the feed features.
export function newModels(featured: readonly Announcement[] | undefined): Announcement[] {
  return (featured ?? []).slice(0, 6);
}

// The pages of one removal preview, as the user walked through them. A page with another digest starts a
// new preview: what was held is dropped and the user must review it again.
export interface RemovalReview {
  pages: FeedRemovalPreview[];
  // Set when a page came back with another digest than the pages before it.
  restarted: boolean;
}

export function addRemovalPage(review: RemovalReview | null, page: FeedRemovalPreview): RemovalReview {
  if (review === null || review.pages.length === 0) return { pages: [page], restarted: false };
  if (review.pages[0]?.digest !== page.digest) return { pages: [page], restarted: true };
  return { pages: [...review.pages, page], restarted: false };
}

// The removal is offered only once every page was seen and the latest says the preview is complete.
export function removalOffered(review: RemovalReview | null): boolean {
  const last = review?.pages[review.pages.length - 1];
  return last !== undefined && last.complete && last.next_cursor === null;
}

// ----- Decision services -----

// The version of a service record's own form, which decides the save and the classifier test it goes
// through: a list of any version may hold services of every form, and each command reads only its own.
export function serviceVersion(service: { [member: string]: unknown }): 'v1' | 'v2' | 'v3' {
  const schema = service['schema'];
  if (schema === 'norvane.decision-service/v3') return 'v3';
  if (schema === 'norvane.decision-service/v2') return 'v2';
  return 'v1';
}

// A new key the program would refuse before sending anything: empty (for the later versions, empty once
// the white space around it is removed), or holding a line break.
export function secretRefused(secret: string, version: 'v1' | 'v2' | 'v3'): boolean {
  if (/[\r\n]/.test(secret)) return true;
  return version === 'v1' ? secret === '' : secret.trim() === '';
}

// A decision-service identifier: 1 to 128 letters, digits, "-", ".", "/", ":" and "_", without ".." or
// "//".
export function serviceIdValid(id: string): boolean {
  return /^[A-Za-z0-9\-./:_]{1,128}$/.test(id) && !id.includes('..') && !id.includes('//');
}

// A test result applies only while the listed service still has the configuration and credential state
// that were tested.
export function testStillApplies(view: DecisionServiceView, check: DecisionTestCheck): boolean {
  return (
    check.tested_configuration_digest === view.configuration_digest &&
    (check.tested_credential_state_revision ?? null) === (view.credential_state_revision ?? null)
  );
}

// A token limit typed by the user: a whole number from 1 to 2^32 - 1, or none for an empty field.
export function tokenLimit(text: string): number | null | 'invalid' {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (!/^[1-9][0-9]{0,9}$/.test(trimmed)) return 'invalid';
  const value = Number(trimmed);
  return value <= 4294967295 ? value : 'invalid';
}

// The revision a replacement of a listed service carries: the listed one plus one, kept exact.
export function nextRevision(revision: unknown): string {
  return (BigInt(numberText(revision)) + 1n).toString();
}
