// The question asked before unsaved work is left by a move inside the page or by Quit: stay, or leave it.
import { useEffect, useRef, useState } from 'preact/hooks';

import { t } from '../texts';
import { type FocusOpener, rememberFocus, returnFocus } from './focus-trap';
import { answerLeaveQuestion, currentLeaveQuestion, followLeaveQuestion } from '../unsaved-work';

const leaveLabels = { move: 'leave_move', quit: 'leave_quit' } as const;

export function LeaveDialog() {
  const [question, setQuestion] = useState(currentLeaveQuestion);
  const stay = useRef<HTMLButtonElement>(null);
  const go = useRef<HTMLButtonElement>(null);
  // Where the focus was when the question came: it goes back there when the user stays.
  const before = useRef<FocusOpener | null>(null);
  useEffect(() => followLeaveQuestion(() => setQuestion(currentLeaveQuestion())), []);
  useEffect(() => {
    if (question === null) {
      if (before.current !== null) returnFocus(before.current);
      before.current = null;
      return;
    }
    before.current = rememberFocus();
    stay.current?.focus();
  }, [question]);

  if (question === null) return <div id="leave-layer" hidden />;
  return (
    <div
      id="leave-layer"
      onKeyDown={(event) => {
        // Escape stays; Tab goes round the two buttons and never behind the dialog.
        if (event.key === 'Escape') {
          event.preventDefault();
          answerLeaveQuestion(false);
        } else if (event.key === 'Tab') {
          // The dialog moves the focus itself, and shows where it is even when it was opened by a click.
          event.preventDefault();
          event.currentTarget.dataset['keyboard'] = '';
          (document.activeElement === stay.current ? go : stay).current?.focus();
        }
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
          <button id="leave-go" ref={go} type="button" class="danger" onClick={() => answerLeaveQuestion(true)}>
            {t(leaveLabels[question.leaving])}
          </button>
        </div>
      </div>
    </div>
  );
}
