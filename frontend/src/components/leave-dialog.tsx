// The question asked before unsaved work is left: stay, or leave it. The window's close button gets it too,
// through the desktop's event.
import { useEffect, useRef, useState } from 'preact/hooks';

import { plugins } from '../bridge';
import { t } from '../texts';
import {
  answerLeaveQuestion,
  closeRequestedEvent,
  currentLeaveQuestion,
  followLeaveQuestion,
  leaveThen,
} from '../unsaved-work';

const leaveLabels = { move: 'leave_move', quit: 'leave_quit', close: 'leave_close' } as const;

export function LeaveDialog() {
  const [question, setQuestion] = useState(currentLeaveQuestion);
  const stay = useRef<HTMLButtonElement>(null);
  useEffect(() => followLeaveQuestion(() => setQuestion(currentLeaveQuestion())), []);
  useEffect(() => {
    const closing = () =>
      leaveThen('close', () => {
        plugins()
          ?.closeWindow()
          .catch(() => {});
      });
    window.addEventListener(closeRequestedEvent, closing);
    return () => window.removeEventListener(closeRequestedEvent, closing);
  }, []);
  useEffect(() => {
    if (question !== null) stay.current?.focus();
  }, [question]);

  if (question === null) return <div id="leave-layer" hidden />;
  return (
    <div
      id="leave-layer"
      onKeyDown={(event) => {
        if (event.key !== 'Escape') return;
        event.preventDefault();
        answerLeaveQuestion(false);
      }}
    >
      <div id="leave-dialog" class="dialog" role="alertdialog" aria-modal="true" aria-labelledby="leave-title"
        aria-describedby="leave-message" data-leaving={question.leaving}>
        <h2 id="leave-title">{t('leave_title')}</h2>
        <p id="leave-message">{t('leave_message')}</p>
        <div class="actions">
          <button id="leave-stay" ref={stay} type="button" class="primary" onClick={() => answerLeaveQuestion(false)}>
            {t('leave_stay')}
          </button>
          <button id="leave-go" type="button" class="danger" onClick={() => answerLeaveQuestion(true)}>
            {t(leaveLabels[question.leaving])}
          </button>
        </div>
      </div>
    </div>
  );
}
