// The page's own confirm step, for changes the program applies without a dialog of its own: the action
// asks first, and only a click on Confirm sends it. Its buttons can be found by id (`id`, `<id>-confirm`,
// `<id>-cancel`) or by name (`data-action`, `data-confirm-accept`, `data-confirm-cancel`).
import type { ComponentChildren } from 'preact';
import { useState } from 'preact/hooks';

import { t } from '../texts';

export function PageConfirm(props: {
  id?: string;
  name?: string;
  label: string;
  question: string;
  confirmLabel?: string;
  disabled?: boolean;
  confirm: () => void | Promise<void>;
  children?: ComponentChildren;
}) {
  const { id, name } = props;
  const [asking, setAsking] = useState(false);
  if (!asking) {
    return (
      <button id={id} type="button" data-action={name} disabled={props.disabled} onClick={() => setAsking(true)}>
        {props.label}
      </button>
    );
  }
  return (
    <div class="page-confirm confirm-step" role="group" data-confirm={id ?? name}>
      <p>{props.question}</p>
      {props.children}
      <div class="actions">
        <button
          id={id === undefined ? undefined : `${id}-confirm`}
          class="primary"
          type="button"
          data-confirm-accept={name}
          onClick={() => {
            setAsking(false);
            void props.confirm();
          }}
        >
          {props.confirmLabel ?? t('page_confirm')}
        </button>
        <button
          id={id === undefined ? undefined : `${id}-cancel`}
          type="button"
          data-confirm-cancel={name}
          onClick={() => setAsking(false)}
        >
          {t('cancel')}
        </button>
      </div>
    </div>
  );
}
