// What the user reads for a failed command: one text per kind of failure, with the code shown small
// beside it. Native codes and bare code strings go through the code table; a transport failure has a text
// per client failure code, or says that a change may have been applied; a backend failure is told by its
// envelope's error code; the window shell's own texts mean the page itself asked wrongly.
import { failureCode } from './client/failure';
import { logFolder } from './log-folder';
import shellTexts from './shell-scripts/constants.json';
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

// What the window shell said when it turned a command down before running it: the command, when its text
// names one, why (no such command, not allowed for this window, arguments its reader refused, with the key
// it read them from), and the shell's own words. Null for anything else. The shell makes each of its
// texts from a form of the constants both share, and the page reads them back by the same forms.
export type RefusalKind = 'unknown_command' | 'not_allowed' | 'arguments';

export interface ShellRefusal {
  command: string | null;
  reason: RefusalKind;
  key: string | null;
  said: string;
}

const refusalForms: [RefusalKind, string][] = [
  ['unknown_command', shellTexts.command_not_found_form],
  ['not_allowed', shellTexts.command_not_allowed_form],
  ['arguments', shellTexts.argument_failure_form],
];

// The values a text made from `form` holds, by the names the form gives them in braces; null when the text
// is not made from it. A value runs to the first place where the rest of the form's words follow, the last
// one to the text's end; none may be empty.
export function readForm(form: string, text: string): Record<string, string> | null {
  const words: string[] = [];
  const names: string[] = [];
  let at = 0;
  for (let open = form.indexOf('{'); open >= 0; open = form.indexOf('{', at)) {
    const close = form.indexOf('}', open);
    if (close < 0) break;
    words.push(form.slice(at, open));
    names.push(form.slice(open + 1, close));
    at = close + 1;
  }
  const last = form.slice(at);
  if (!text.startsWith(words[0] ?? last)) return null;
  if (names.length === 0) return text === last ? {} : null;
  const values: Record<string, string> = {};
  let from = (words[0] ?? '').length;
  for (const [index, name] of names.entries()) {
    const next = index + 1 < names.length ? (words[index + 1] ?? '') : null;
    let end: number;
    if (next === null) {
      if (!text.endsWith(last) || text.length - last.length < from) return null;
      end = text.length - last.length;
    } else {
      end = text.indexOf(next, from);
      if (end < 0) return null;
    }
    if (end === from) return null;
    values[name] = text.slice(from, end);
    from = end + (next ?? '').length;
  }
  return values;
}

// The command and the key are names, never holding a space or a backquote.
function isName(value: string | undefined): boolean {
  return value === undefined || !/[\s`]/.test(value);
}

export function shellRefusal(failure: unknown): ShellRefusal | null {
  if (typeof failure !== 'string') return null;
  if (failure === shellTexts.arguments_refused_text) return { command: null, reason: 'arguments', key: null, said: failure };
  for (const [reason, form] of refusalForms) {
    const values = readForm(form, failure);
    if (values === null || !isName(values['command']) || !isName(values['key'])) continue;
    return { command: values['command'] ?? null, reason, key: values['key'] ?? null, said: failure };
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
  // Arguments longer than the command takes: what the user entered was too much, not a fault of the page.
  if (failure === shellTexts.arguments_too_large_text) return { kind: 'too_long', text: t('failure_too_long'), code: null, retryable: false };
  const code = failureCode(failure);
  return code === null ? pageFault() : byCode(code, false);
}
