// The question asked before unsaved work is left by a move inside the page or by Quit: stay, or leave it.
// Quit asks too while a confirmed change waits for the service's answer: wait for it, with its progress,
// or quit without it.
import { Fragment } from 'preact';
import { useEffect, useRef, useState } from 'preact/hooks';

import { formatListParts } from '../format';
import { spacesAround, t } from '../texts';
import { type FocusOpener, rememberFocus, returnFocus } from './focus-trap';
import { ChangeText } from './operation-tracker';
import {
  type LeaveQuestion,
  type SentWait,
  answerLeaveQuestion,
  currentLeaveQuestion,
  followLeaveQuestion,
  sentWaitLimit,
  waitForSentChange,
  workNames,
  workNamesText,
} from '../unsaved-work';

const leaveLabels = { move: 'leave_move', quit: 'leave_quit' } as const;

// The forms at stake by name, as a list in the page's language; null when none gives a name.
function FormNames({ sent }: { sent: boolean }) {
  const { names, others } = workNames(sent);
  if (names.length === 0) return null;
  const items = [...names.map((name) => <ChangeText change={name} />), ...(others > 0 ? [<>{t('leave_other_forms', { count: others })}</>] : [])];
  return (
    <>
      {formatListParts(items).map((part, index) => (
        <Fragment key={index}>{part}</Fragment>
      ))}
    </>
  );
}

// A sentence with the forms' names in place of "{names}".
function Named({ text, sent }: { text: string; sent: boolean }) {
  const [before, after = ''] = text.split('{names}');
  const { lead, trail } = spacesAround(before, workNamesText(sent), after);
  return (
    <>
      {before}
      {lead}
      <FormNames sent={sent} />
      {trail}
      {after}
    </>
  );
}

function UnsavedMessage() {
  if (workNames(false).names.length === 0) return <p id="leave-message">{t('leave_message')}</p>;
  return (
    <p id="leave-message">
      <Named text={t('leave_message_named')} sent={false} />
    </p>
  );
}

// The wait's progress, by the time it has waited of its limit.
function WaitProgress({ waiting }: { waiting: SentWait }) {
  const [now, setNow] = useState(Date.now);
  useEffect(() => {
    const timer = window.setInterval(() => setNow(Date.now()), 500);
    return () => window.clearInterval(timer);
  }, []);
  const waited = Math.min(sentWaitLimit, Math.max(0, now - waiting.since));
  return (
    <>
      <p id="leave-waiting" role="status">{t('leave_sent_waiting', { seconds: Math.round(sentWaitLimit / 1000) })}</p>
      <progress id="leave-progress" max={sentWaitLimit} value={waited} />
    </>
  );
}

function SentMessage({ waiting }: { waiting: SentWait | null }) {
  const named = workNames(true).names.length > 0;
  return (
    <>
      <p id="leave-message">{named ? <Named text={t('leave_sent_named')} sent /> : t('leave_sent_unnamed')}</p>
      {waiting !== null && waiting.late ? (
        <p id="leave-late" class="failure">{t('leave_sent_late', { seconds: Math.round(sentWaitLimit / 1000) })}</p>
      ) : null}
      {waiting !== null && !waiting.late ? <WaitProgress waiting={waiting} /> : <p id="leave-lost">{t('leave_sent_lost')}</p>}
    </>
  );
}

export function LeaveDialog() {
  const [question, setQuestion] = useState<LeaveQuestion | null>(currentLeaveQuestion);
  const first = useRef<HTMLButtonElement>(null);
  const dialog = useRef<HTMLDivElement>(null);
  // Where the focus was when the question came: it goes back there when the user stays.
  const before = useRef<FocusOpener | null>(null);
  useEffect(() => followLeaveQuestion(() => setQuestion(currentLeaveQuestion())), []);
  const shown = question === null ? null : `${question.kind}:${question.waiting === null ? 'ask' : question.waiting.late ? 'late' : 'wait'}`;
  useEffect(() => {
    if (question === null) {
      if (before.current !== null) returnFocus(before.current);
      before.current = null;
      return;
    }
    before.current ??= rememberFocus();
    first.current?.focus();
  }, [shown]);

  if (question === null) return <div id="leave-layer" hidden />;
  const sent = question.kind === 'sent';
  const waitingNow = question.waiting !== null && !question.waiting.late;
  return (
    <div
      id="leave-layer"
      onKeyDown={(event) => {
        // Escape stays; Tab goes round the buttons and never behind the dialog.
        if (event.key === 'Escape') {
          event.preventDefault();
          answerLeaveQuestion(false);
        } else if (event.key === 'Tab') {
          // The dialog moves the focus itself, and shows where it is even when it was opened by a click.
          event.preventDefault();
          event.currentTarget.dataset['keyboard'] = '';
          const buttons = [...(dialog.current?.querySelectorAll<HTMLButtonElement>('.actions button') ?? [])];
          const at = buttons.indexOf(document.activeElement as HTMLButtonElement);
          const step = event.shiftKey ? buttons.length - 1 : 1;
          buttons[(at + step) % buttons.length]?.focus();
        }
      }}
    >
      <div id="leave-dialog" ref={dialog} class="dialog" role="alertdialog" aria-modal="true" aria-labelledby="leave-title"
        aria-describedby="leave-message" data-leaving={question.leaving} data-kind={question.kind}
        data-waiting={question.waiting === null ? undefined : question.waiting.late ? 'late' : 'waiting'}>
        <h2 id="leave-title">{t(sent ? 'leave_sent_title' : 'leave_title')}</h2>
        {sent ? <SentMessage waiting={question.waiting} /> : <UnsavedMessage />}
        <div class="actions">
          {sent ? (
            <>
              {waitingNow ? null : (
                <button id="leave-wait" ref={first} type="button" class="primary" onClick={() => waitForSentChange()}>
                  {t('leave_sent_wait')}
                </button>
              )}
              <button id="leave-stay" ref={waitingNow ? first : undefined} type="button" onClick={() => answerLeaveQuestion(false)}>
                {t('cancel')}
              </button>
              <button id="leave-go" type="button" class="danger" onClick={() => answerLeaveQuestion(true)}>
                {t('leave_sent_quit')}
              </button>
            </>
          ) : (
            <>
              <button id="leave-stay" ref={first} type="button" class="primary" onClick={() => answerLeaveQuestion(false)}>
                {t('leave_stay')}
              </button>
              <button id="leave-go" type="button" class="danger" onClick={() => answerLeaveQuestion(true)}>
                {t(leaveLabels[question.leaving])}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
