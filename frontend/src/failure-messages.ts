// What the user reads for a failed command: one text per kind of failure, with the code shown small
// beside it. Native codes and bare code strings go through the code table; a transport failure has a text
// per client failure code, or says that a change may have been applied; a backend failure is told by its
// envelope's error code; the window shell's own texts mean the page itself asked wrongly.
import { failureCode } from './client/failure';
import { logFolder } from './log-folder';
import { loadedCodeWords } from './code-words';
import type { SharedKind } from './failure-codes';
import { codeTable, connectionCodeTable, logFolderCodeTable } from './messages/codes';
import { type TextKey, currentLanguage, format, t } from './texts';

export type FailureKind =
  | 'service_unavailable'
  | 'changed_while_read'
  | 'may_have_applied'
  | 'interrupted'
  | 'page_fault'
  | 'too_long'
  | 'transport'
  | 'code';

export interface FailureMessage {
  kind: FailureKind;
  text: string;
  // The code shown beside the text; null for the shell's own texts.
  code: string | null;
  // Whether trying again may help (the daemon's own judgement, for its failures).
  retryable: boolean;
}

const kindTexts: Record<Exclude<FailureKind, 'transport' | 'code'>, TextKey> = {
  service_unavailable: 'failure_service_unavailable',
  changed_while_read: 'failure_changed_while_read',
  may_have_applied: 'failure_may_have_applied',
  interrupted: 'failure_interrupted',
  page_fault: 'failure_page_fault',
  too_long: 'failure_too_long',
};

// The words for a code, or null when the page has none: then the caller says so in a sentence of its own
// and shows the code once, small, beside it. A view that shows it waits for the codes' words to come first
// (useCodeWords).
export function codeText(code: string): string | null {
  const kind = sharedKind(code);
  if (kind !== undefined) return t(kindTexts[kind]);
  const folder = logFolder();
  const withFolder = logFolderCodeTable(currentLanguage());
  if (folder !== null && Object.hasOwn(withFolder, code)) return format(withFolder[code] ?? '', { code, folder });
  const table = codeTable(currentLanguage());
  return Object.hasOwn(table, code) ? format(table[code] ?? '', { code }) : null;
}

function sharedKind(code: string): SharedKind | undefined {
  return loadedCodeWords()?.sharedCodeKinds[code];
}

function byCode(code: string, retryable: boolean): FailureMessage {
  const text = codeText(code);
  return { kind: sharedKind(code) ?? 'code', text: text ?? t('failure_unknown_code'), code, retryable };
}

function transportText(code: string): string {
  const table = connectionCodeTable(currentLanguage());
  return Object.hasOwn(table, code) ? (table[code] ?? t('failure_unknown_code')) : t('failure_unknown_code');
}

function pageFault(): FailureMessage {
  return { kind: 'page_fault', text: t('failure_page_fault'), code: null, retryable: false };
}

// The shell's text for arguments longer than the command takes: what the user entered was too much, not
// a fault of the page.
const argumentsTooLong = 'invalid command arguments: longer than the command takes';

// What the window shell said when it turned a command down before running it: the command, when its text
// names one, why (no such command, not allowed for this window, arguments its reader refused, with the key
// it read them from), and the shell's own words. Null for anything else.
export interface ShellRefusal {
  command: string | null;
  reason: 'unknown_command' | 'not_allowed' | 'arguments';
  key: string | null;
  said: string;
}

export function shellRefusal(failure: unknown): ShellRefusal | null {
  if (typeof failure !== 'string') return null;
  const unknown = /^command (\S+) not found$/.exec(failure);
  if (unknown) return { command: unknown[1] ?? null, reason: 'unknown_command', key: null, said: failure };
  const denied = /^Command (\S+) not allowed by ACL$/.exec(failure);
  if (denied) return { command: denied[1] ?? null, reason: 'not_allowed', key: null, said: failure };
  const refused = /^invalid args `([^`]*)` for command `([^`]*)`: /.exec(failure);
  if (refused) return { command: refused[2] ?? null, reason: 'arguments', key: refused[1] ?? null, said: failure };
  if (failure.startsWith('invalid command arguments: ') && failure !== argumentsTooLong) {
    return { command: null, reason: 'arguments', key: null, said: failure };
  }
  return null;
}


function record(value: unknown): Record<string, unknown> | null {
  return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, unknown>) : null;
}

// `change` says whether the command asked for a change: only then may a sent request have done something.
export function failureMessage(failure: unknown, change = false): FailureMessage {
  const body = record(failure);
  if (body?.['source'] === 'transport') {
    const inner = record(body['failure']);
    const code = typeof inner?.['code'] === 'string' ? inner['code'] : 'transport_unavailable';
    if (change && inner?.['submission'] === 'may_have_reached_server') {
      return { kind: 'may_have_applied', text: t('failure_may_have_applied'), code, retryable: false };
    }
    return { kind: 'transport', text: transportText(code), code, retryable: false };
  }
  if (body?.['source'] === 'backend') {
    const error = record(record(body['envelope'])?.['error']);
    const code = typeof error?.['code'] === 'string' ? error['code'] : 'INTERNAL';
    return byCode(code, error?.['retryable'] === true);
  }
  if (failure === argumentsTooLong) return { kind: 'too_long', text: t('failure_too_long'), code: null, retryable: false };
  const code = failureCode(failure);
  return code === null ? pageFault() : byCode(code, false);
}
