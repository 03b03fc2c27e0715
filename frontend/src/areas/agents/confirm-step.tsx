// The page's own confirm step, for changes the program applies without asking: the first click only
// asks, and the change goes out after an explicit "Confirm".
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import { t } from '../../texts';

export function ConfirmStep(props: {
  id: string;
  label: string;
  question: string;
  disabled?: boolean;
  onConfirm: () => void;
  children?: ComponentChildren;
}) {
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button id={props.id} type="button" disabled={props.disabled} onClick={() => setAsking(true)}>
        {props.label}
      </button>
    );
  }
  return (
    <div class="confirm-step" data-confirm={props.id}>
      <p>{props.question}</p>
      {props.children}
      <div class="actions">
        <button
          id={`${props.id}-confirm`}
          type="button"
          onClick={() => {
            setAsking(false);
            props.onConfirm();
          }}
        >
          {t('agents_confirm')}
        </button>
        <button id={`${props.id}-cancel`} type="button" onClick={() => setAsking(false)}>
          {t('cancel')}
        </button>
      </div>
    </div>
  );
}
