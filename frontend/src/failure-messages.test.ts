import { afterEach, describe, expect, test, vi } from 'vitest';

import { type FailureKind, failureMessage, readForm, shellRefusal } from './failure-messages';
import shellTexts from './shell-scripts/constants.json';

const refused = 'Norvane turned this request down before it reached the local service, so nothing was changed. Details says why.';

const envelope = (code: string, retryable: boolean) => ({
  source: 'backend',
  envelope: { schema_version: 2, status: 'failed', error: { code, category: 'x', retryable } },
});
const transport = (code: string, submission: string) => ({ source: 'transport', failure: { code, submission } });

describe('failure messages', () => {
  // One row per failure form: [name, failure, a change?, kind, text, code, retryable].
  const cases: [string, unknown, boolean, FailureKind, string, string | null, boolean][] = [
    ['a native code of its own', { source: 'native', code: 'AGENT_INPUT_INVALID' }, false, 'code',
      'The agent request was not valid.', 'AGENT_INPUT_INVALID', false],
    ['the service away', { source: 'native', code: 'RESIDENT_UNAVAILABLE' }, false, 'service_unavailable',
      'The local service is not running.', 'RESIDENT_UNAVAILABLE', false],
    ['a snapshot changed while read', { source: 'native', code: 'READ_SNAPSHOT_CHANGED' }, false, 'changed_while_read',
      'The data changed while it was read. Refresh to see the current state.', 'READ_SNAPSHOT_CHANGED', false],
    ['a lower-case diagnostics code', { source: 'native', code: 'window_denied' }, false, 'page_fault',
      refused, 'window_denied', false],
    ['a bare code the page has no words for', 'UPDATE_CHECK_FAILED', false, 'code',
      'Norvane could not finish this action.', 'UPDATE_CHECK_FAILED', false],
    ['a stale confirmation', { source: 'native', code: 'CONFIRMATION_STALE' }, true, 'interrupted',
      'This request was interrupted. Start it again.', 'CONFIRMATION_STALE', false],
    ['a transport failure the page has no words for', transport('new_failure', 'not_sent'), false, 'transport',
      'Norvane could not finish this action.', 'new_failure', false],
    ['an expired confirmation', 'CONFIRMATION_EXPIRED', true, 'interrupted',
      'This request was interrupted. Start it again.', 'CONFIRMATION_EXPIRED', false],
    ['a read that never left', transport('transport_unavailable', 'not_sent'), false, 'transport',
      'The connection to the local service failed.', 'transport_unavailable', false],
    ['a read that may have reached the service', transport('deadline', 'may_have_reached_server'), false, 'transport',
      'The local service did not answer in time.', 'deadline', false],
    ['a change that may have reached the service', transport('deadline', 'may_have_reached_server'), true,
      'may_have_applied', 'The change may have been applied. Check its result before trying again.', 'deadline', false],
    ['a change that never left', transport('peer_rejected', 'not_sent'), true, 'transport',
      'The local service is not the one Norvane trusts.', 'peer_rejected', false],
    ['a backend failure to retry', envelope('WORKER_CAPACITY_EXCEEDED', true), false, 'code',
      'As many delegated tasks are running as allowed. Wait for one to finish, or raise the limit in Settings.',
      'WORKER_CAPACITY_EXCEEDED', true],
    ['a backend revision conflict', envelope('REVISION_CONFLICT', false), true, 'changed_while_read',
      'The data changed while it was read. Refresh to see the current state.', 'REVISION_CONFLICT', false],
    ['an unknown command', 'command frobnicate not found', false, 'page_fault',
      refused, null, false],
    ['arguments that are not a record', 'invalid command arguments: a JSON object is required', false, 'page_fault',
      refused, null, false],
    ['arguments longer than the command takes', 'invalid command arguments: longer than the command takes', true,
      'too_long', 'The request was too long. Shorten what you entered and try again.', null, false],
    ['an argument refused by the shell', 'invalid args `input` for command `update_check`: missing field', true,
      'page_fault', refused, null, false],
    ['a command refused by the ACL', 'Command quit_desktop not allowed by ACL', true, 'page_fault',
      refused, null, false],
    ['a broken bridge', new Error('Load failed'), false, 'page_fault',
      refused, null, false],
  ];
  test.each(cases)('%s', (_name, failure, change, kind, text, code, retryable) => {
    expect(failureMessage(failure, change)).toEqual({ kind, text, code, retryable });
  });
});

describe('what the desktop turned down', () => {
  // [failure, command, reason, key]: the command and why, as the Details fold tells them.
  const cases: [unknown, string | null, string, string | null][] = [
    ['command frobnicate not found', 'frobnicate', 'unknown_command', null],
    ['Command quit_desktop not allowed by ACL', 'quit_desktop', 'not_allowed', null],
    ['invalid args `input` for command `save_decision_service_v3`: unknown variant `norvane.decision-service/v2`',
      'save_decision_service_v3', 'arguments', 'input'],
    ['invalid command arguments: a JSON object is required', null, 'arguments', null],
  ];
  test.each(cases)('%s', (failure, command, reason, key) => {
    expect(shellRefusal(failure)).toEqual({ command, reason, key, said: failure });
  });

  // The texts as the shell makes them, from the forms both sides share: what the page reads from each is
  // what the shell put in.
  const fill = (form: string, values: Record<string, string>) =>
    form.replaceAll(/\{([a-z_]+)\}/g, (_whole, name: string) => values[name] ?? '');
  test.each([
    [shellTexts.command_not_found_form, { command: 'plugin:event|listen' }, 'unknown_command'],
    [shellTexts.command_not_allowed_form, { command: 'startup_status' }, 'not_allowed'],
    [shellTexts.argument_failure_form, { key: 'input', command: 'worker_settings_set', reason: 'command worker_settings_set missing required key input' }, 'arguments'],
    [shellTexts.argument_failure_form, { key: 'flag', command: 'desktop_snapshot', reason: 'invalid type: string "` for command `x`: ", expected a boolean' }, 'arguments'],
  ] as const)('%s, made by the shell, reads as its command, key and kind', (form, values, reason) => {
    const said = fill(form, values);
    const key = 'key' in values ? values.key : null;
    expect(shellRefusal(said)).toEqual({ command: values.command, reason, key, said });
  });

  test.each([
    ['command  not found'],
    ['command startup_status not found.'],
    ['Command startup_status is not allowed by ACL'],
    ['invalid args `input` for command `x`'],
    ['invalid args `` for command `x`: why'],
  ])('%s is no text the shell makes', (failure) => {
    expect(shellRefusal(failure)).toBeNull();
    expect(failureMessage(failure).kind).toBe('page_fault');
  });

  test('a form read back gives each of its values by name', () => {
    expect(readForm('a {x} b {y} c', 'a 1 b 2 b c')).toEqual({ x: '1', y: '2 b' });
    expect(readForm('a {x}', 'a rest of it')).toEqual({ x: 'rest of it' });
    expect(readForm('a {x} b', 'a 1 c')).toBeNull();
    expect(readForm('no values', 'no values')).toEqual({});
  });

  test.each([[shellTexts.arguments_too_large_text], ['UPDATE_CHECK_FAILED'], [new Error('Load failed')],
    [{ source: 'native', code: 'WINDOW_DENIED' }]])('%s is no refusal to explain', (failure) => {
    expect(shellRefusal(failure)).toBeNull();
  });
});

describe('failure messages in Chinese', () => {
  afterEach(() => vi.unstubAllGlobals());

  test('follow the document language, with an unknown code only beside the text', () => {
    vi.stubGlobal('document', { documentElement: { lang: 'zh-CN' } });
    expect(failureMessage('NOT_A_KNOWN_CODE')).toEqual({
      kind: 'code',
      text: 'Norvane 未能完成此操作。',
      code: 'NOT_A_KNOWN_CODE',
      retryable: false,
    });
    expect(failureMessage(transport('deadline', 'may_have_reached_server'), true).text).toBe(
      '更改可能已生效，请先查看结果再重试。',
    );
    expect(failureMessage('invalid command arguments: longer than the command takes', true).text).toBe('请求过长。请缩短输入的内容后重试。');
  });
});
