// The failures a command answers with: a record of the desktop's (native, transport or backend), a bare
// code string, or one of the window shell's own texts.
import type { Json } from './json';
import { writeJson } from './json';

export interface NativeFailure {
  source: 'native';
  code: string;
}

export interface TransportFailure {
  source: 'transport';
  failure: { code: string; submission: string };
}

export interface BackendFailure {
  source: 'backend';
  envelope: { error?: { code?: string; retryable?: boolean } | null; [key: string]: Json | undefined };
}

export type CommandFailure = NativeFailure | TransportFailure | BackendFailure | string;

export type Result<T> = { ok: true; value: T } | { ok: false; failure: CommandFailure };

const codeShape = /^[A-Za-z][A-Za-z0-9_]*$/;

// The failure code of an answer: the "code" of a native failure record, or a bare code string. Anything
// else (the shell's own texts, a broken transport) has no code of its own: the command is unavailable.
export function failureCode(failure: unknown): string | null {
  if (typeof failure === 'string') return codeShape.test(failure) ? failure : null;
  if (failure !== null && typeof failure === 'object' && typeof (failure as { code?: unknown }).code === 'string') {
    return (failure as { code: string }).code;
  }
  return null;
}

export function failureDetail(failure: unknown): string {
  if (typeof failure === 'string') return failure;
  if (failure instanceof Error) return failure.message;
  try {
    return writeJson(failure);
  } catch {
    return String(failure);
  }
}
