// The program's own questions, shown exactly as it sends them. When a command of the page told what the
// question is about, the page asks in its own words and names the button for what it does; the program's
// message, which may name things by their ids, is kept under Details. The page also adds the expired text.
// The dialog holds the keyboard while it is open: Escape answers as its cancel button does.
import { useEffect, useMemo, useRef, useState } from 'preact/hooks';

import { Confirmations } from '../confirmations';
import { t } from '../texts';
import { useFocusTrap } from './focus-trap';

// The page's question, with the name it holds (as the user or the service wrote it) in place of "{name}".
function QuestionText({ question, name }: { question: string; name: string | undefined }) {
  const [before, after] = question.split('{name}');
  if (name === undefined || after === undefined) return <>{question}</>;
  return (
    <>
      {before}
      <span data-supplied>{name}</span>
      {after}
    </>
  );
}

export function ConfirmationDialog() {
  const [, setVersion] = useState(0);
  const confirmations = useMemo(() => new Confirmations(() => setVersion((version) => version + 1)), []);
  useEffect(() => {
    confirmations.start();
    return () => confirmations.stop();
  }, [confirmations]);

  const dialog = useRef<HTMLDivElement>(null);
  const entry = confirmations.current();
  const decline = () => {
    if (entry?.expired) confirmations.dismiss();
    else void confirmations.answer(false);
  };
  useFocusTrap(dialog, { open: entry?.request.confirmation_id ?? null, decline, modal: true });

  if (entry === null) return <div id="confirmation-layer" hidden />;
  const { request, answering, expired, destructive, question } = entry;
  return (
    <div id="confirmation-layer">
      <div
        id="confirmation"
        ref={dialog}
        class="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="confirmation-title"
        aria-describedby="confirmation-message"
        data-destructive={String(destructive)}
        data-confirmation-id={request.confirmation_id}
        data-expired={String(expired)}
      >
        <div class="dialog-heading">
          <h2 id="confirmation-title">
            <span data-supplied>{request.title}</span>
          </h2>
          {expired ? null : (
            <button
              id="confirmation-close"
              class="close"
              type="button"
              aria-label={t('close')}
              title={t('close')}
              disabled={answering}
              onClick={() => void confirmations.answer(false)}
            >
              ×
            </button>
          )}
        </div>
        {expired ? (
          <p id="confirmation-message" class="failure">
            {t('confirmation_expired')}
          </p>
        ) : question?.question !== undefined ? (
          <>
            <p id="confirmation-message" class="message">
              <QuestionText question={question.question} name={question.name} />
            </p>
            <details class="details-fold" data-details>
              <summary>{t('views_details')}</summary>
              <p id="confirmation-program-message" class="message" data-supplied>
                {request.message}
              </p>
            </details>
          </>
        ) : (
          <p id="confirmation-message" class="message" data-supplied>
            {request.message}
          </p>
        )}
        <div class="actions">
          {expired ? (
            <button id="confirmation-cancel" type="button" data-supplied onClick={() => confirmations.dismiss()}>
              {request.cancel_label}
            </button>
          ) : (
            <>
              <button
                id="confirmation-cancel"
                type="button"
                data-supplied
                data-autofocus
                disabled={answering}
                onClick={() => void confirmations.answer(false)}
              >
                {request.cancel_label}
              </button>
              <button
                id="confirmation-confirm"
                class={destructive ? 'danger' : 'primary'}
                type="button"
                data-supplied={question?.confirm === undefined ? '' : undefined}
                disabled={answering}
                onClick={() => void confirmations.answer(true)}
              >
                {question?.confirm ?? request.confirm_label}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
