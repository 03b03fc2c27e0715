// The page's one judgement of the local service: answering, stopped for good (only a restart brings it
// back), not answering for now, or not running. The shell's snapshot makes the judgement; a command of any
// area that fails for want of the service has the snapshot read at once, and when the service answers again
// after such a failure, the reads that failed for it are read again without the user asking.
import { failureCode } from './failure';

export type ServiceOutage = 'stopped' | 'not_answering' | 'unavailable';

export interface ServiceHealth {
  outage: ServiceOutage | null;
  // The service answers again after an outage, or after a command failed for want of it.
  back: boolean;
}

const healthEvent = 'norvane-service-health';
const failedEvent = 'norvane-service-failed';

// The native code the desktop answers once the daemon it started has ended.
export const restartRequiredCode = 'RESIDENT_RESTART_REQUIRED';

// A dead socket: the daemon is gone, and nothing answers on its address.
const stoppedTransport = new Set(['transport_unavailable', 'locator_unavailable']);
const unavailableCodes = new Set(['RESIDENT_UNAVAILABLE', 'DAEMON_UNAVAILABLE']);

function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

// What a failure says of the service; null for a failure of the command itself.
export function serviceOutage(failure: unknown): ServiceOutage | null {
  const body = record(failure);
  if (body?.['source'] === 'transport') {
    const code = record(body['failure'])?.['code'];
    if (code === 'deadline') return 'not_answering';
    return typeof code !== 'string' || stoppedTransport.has(code) ? 'stopped' : null;
  }
  if (body?.['source'] === 'backend') {
    const code = record(record(body['envelope'])?.['error'])?.['code'];
    return typeof code === 'string' && unavailableCodes.has(code) ? 'unavailable' : null;
  }
  const code = failureCode(failure);
  if (code === restartRequiredCode) return 'stopped';
  return code !== null && unavailableCodes.has(code) ? 'unavailable' : null;
}

let outage: ServiceOutage | null = null;
let failedSinceAnswer = false;

export function currentOutage(): ServiceOutage | null {
  return outage;
}

// Whether a command failed for want of the service since the snapshot last found it answering.
export function failedSinceAnswered(): boolean {
  return failedSinceAnswer;
}

// Every failed command's answer passes here.
export function noteFailure(failure: unknown): void {
  if (serviceOutage(failure) === null) return;
  failedSinceAnswer = true;
  window.dispatchEvent(new Event(failedEvent));
}

// The snapshot's judgement after each of its reads.
export function judgeService(next: ServiceOutage | null): void {
  const before = outage;
  outage = next;
  if (next !== null) {
    if (before !== next) window.dispatchEvent(new CustomEvent<ServiceHealth>(healthEvent, { detail: { outage: next, back: false } }));
    return;
  }
  const back = before !== null || failedSinceAnswer;
  failedSinceAnswer = false;
  if (back) window.dispatchEvent(new CustomEvent<ServiceHealth>(healthEvent, { detail: { outage: null, back } }));
}

// The code of a protected step that failed because Norvane's connection to the service for protected
// steps was lost, as a daemon that stalls in the middle of an exchange leaves it until the banner's Recover.
export const connectionLostCode = 'TRUSTED_AUTHORITY_UNAVAILABLE';

let connectionReady = true;

// The snapshot's word on that connection after each read that answered. Once it is usable again the
// reads that failed for want of it are read again, as after an outage.
export function judgeConnection(ready: boolean): void {
  const before = connectionReady;
  connectionReady = ready;
  if (ready && !before) window.dispatchEvent(new CustomEvent<ServiceHealth>(healthEvent, { detail: { outage, back: true } }));
}

// Whether `failure` is one the page reads again once the service, or the connection for protected steps,
// is back.
export function failedForWantOfService(failure: unknown): boolean {
  return serviceOutage(failure) !== null || failureCode(failure) === connectionLostCode;
}

// Whether the shell's read of the service has waited long: the service is slow to answer, though it has
// not failed. The read keeps its own deadline; this only says, meanwhile, why nothing comes.
let slow = false;
const slowEvent = 'norvane-service-slow';

// How long a read of the shell's waits before the page says that the service is slow to answer.
export const slowAfter = 4000;

export function currentSlow(): boolean {
  return slow;
}

export function judgeSlow(next: boolean): void {
  if (next === slow) return;
  slow = next;
  window.dispatchEvent(new Event(slowEvent));
}

export function onServiceSlow(follow: () => void): () => void {
  window.addEventListener(slowEvent, follow);
  return () => window.removeEventListener(slowEvent, follow);
}

// Calls `follow` at each change of the judgement; answers the function that stops listening.
export function onServiceHealth(follow: (health: ServiceHealth) => void): () => void {
  const listener = (event: Event) => follow((event as CustomEvent<ServiceHealth>).detail);
  window.addEventListener(healthEvent, listener);
  return () => window.removeEventListener(healthEvent, listener);
}

// Calls `follow` when a command failed for want of the service.
export function onServiceFailed(follow: () => void): () => void {
  window.addEventListener(failedEvent, follow);
  return () => window.removeEventListener(failedEvent, follow);
}

// For tests: the judgement of a fresh page.
export function resetServiceHealthForTesting(): void {
  outage = null;
  failedSinceAnswer = false;
  slow = false;
  connectionReady = true;
}
