// The page's own confirm step, for changes the program applies without a dialog of its own: the action
// asks first, and only a click on Confirm sends it.
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import { t } from '../texts';

export function PageConfirm(props: {
  id: string;
  label: string;
  question: string;
  disabled?: boolean;
  confirm: () => void;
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
    <div class="page-confirm" role="group" data-confirm={props.id}>
      <p>{props.question}</p>
      {props.children}
      <div class="actions">
        <button
          id={`${props.id}-confirm`}
          class="primary"
          type="button"
          onClick={() => {
            setAsking(false);
            props.confirm();
          }}
        >
          {t('page_confirm')}
        </button>
        <button id={`${props.id}-cancel`} type="button" onClick={() => setAsking(false)}>
          {t('cancel')}
        </button>
      </div>
    </div>
  );
}
