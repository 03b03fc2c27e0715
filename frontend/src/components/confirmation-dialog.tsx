// The program's own questions, shown exactly as it sends them; the page only adds the expired text.
import { useEffect, useMemo, useState } from 'preact/hooks';

import { Confirmations } from '../confirmations';
import { t } from '../texts';

export function ConfirmationDialog() {
  const [, setVersion] = useState(0);
  const confirmations = useMemo(() => new Confirmations(() => setVersion((version) => version + 1)), []);
  useEffect(() => {
    confirmations.start();
    return () => confirmations.stop();
  }, [confirmations]);

  const entry = confirmations.current();
  if (entry === null) return <div id="confirmation-layer" hidden />;
  const { request, answering, expired } = entry;
  return (
    <div id="confirmation-layer">
      <div
        id="confirmation"
        class="dialog"
        role="dialog"
        aria-modal="true"
        aria-labelledby="confirmation-title"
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
                disabled={answering}
                onClick={() => void confirmations.answer(false)}
              >
                {request.cancel_label}
              </button>
              <button
                id="confirmation-confirm"
                class="primary"
                type="button"
                data-supplied
                disabled={answering}
                onClick={() => void confirmations.answer(true)}
              >
                {request.confirm_label}
              </button>
            </>
          )}
        </div>
      </div>
    </div>
  );
}
