// The page's own confirm step, for changes the program applies without asking the user itself: the action
// button first opens a short question, and only its confirm button runs the change.
import { useState } from 'preact/hooks';

import { t } from '../../texts';

export function ConfirmStep(props: {
  label: string;
  question: string;
  confirmLabel?: string;
  disabled?: boolean;
  name: string;
  run: () => void | Promise<void>;
}) {
  const { label, question, confirmLabel, disabled, name, run } = props;
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button type="button" data-action={name} disabled={disabled} onClick={() => setAsking(true)}>
        {label}
      </button>
    );
  }
  return (
    <div class="confirm-step" data-confirm={name} role="group">
      <p>{question}</p>
      <div class="actions">
        <button
          type="button"
          data-confirm-accept={name}
          onClick={() => {
            setAsking(false);
            void run();
          }}
        >
          {confirmLabel ?? label}
        </button>
        <button type="button" data-confirm-cancel={name} onClick={() => setAsking(false)}>
          {t('cancel')}
        </button>
      </div>
    </div>
  );
}
