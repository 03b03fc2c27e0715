// The page's own confirm step, for changes the program applies without a dialog of its own: the action
// asks first, and only a click on Confirm sends it. Its buttons can be found by id (`id`, `<id>-confirm`,
// `<id>-cancel`) or by name (`data-action`, `data-confirm-accept`, `data-confirm-cancel`). While it asks,
// it holds the keyboard as a dialog does: Escape cancels, and focus goes back to the action afterwards.
import type { ComponentChildren, JSX } from 'preact';
import { useRef, useState } from 'preact/hooks';

import { sendingConfirmed } from '../client/in-flight';
import { t } from '../texts';
import { useFocusTrap } from './focus-trap';
import { useSentChangeWaiting } from './use-service-outage';

// A question asked in the page, shown while it is mounted: it holds the keyboard as a dialog does, and
// Escape answers it with `decline`.
export function QuestionStep({ decline, children, ...attributes }: { decline: () => void; children: ComponentChildren } & Omit<JSX.HTMLAttributes<HTMLDivElement>, 'ref'>) {
  const step = useRef<HTMLDivElement>(null);
  useFocusTrap(step, { open: 'asking', decline, modal: false });
  return (
    <div ref={step} {...attributes}>
      {children}
    </div>
  );
}

export function PageConfirm(props: {
  id?: string;
  name?: string;
  label: string;
  question: string;
  confirmLabel?: string;
  // A change that removes something: the confirm button says what it removes and is styled so, and
  // focus starts on Cancel.
  destructive?: boolean;
  disabled?: boolean;
  // Enter in a one-line field of the group asks, as a click on the action does.
  defaultAction?: boolean;
  confirm: () => void | Promise<void>;
  children?: ComponentChildren;
}) {
  const { id, name, destructive = false } = props;
  const [asking, setAsking] = useState(false);
  // While a change already confirmed waits for its answer, the next one waits too.
  const waiting = useSentChangeWaiting();
  // The action stays in the page while the step asks, so that focus can go back to it.
  return (
    <>
      <button
        id={id}
        type="button"
        data-action={name}
        data-default-action={props.defaultAction ? '' : undefined}
        hidden={asking}
        disabled={props.disabled || waiting}
        onClick={() => setAsking(true)}
      >
        {props.label}
      </button>
      {asking ? (
        <QuestionStep decline={() => setAsking(false)} class="page-confirm confirm-step" role="group" aria-label={props.question} data-confirm={id ?? name}>
          <p>{props.question}</p>
          {props.children}
          <div class="actions">
            <button
              id={id === undefined ? undefined : `${id}-confirm`}
              class={destructive ? 'danger' : 'primary'}
              type="button"
              data-confirm-accept={name}
              onClick={() => {
                setAsking(false);
                void sendingConfirmed(() => props.confirm());
              }}
            >
              {props.confirmLabel ?? t('page_confirm')}
            </button>
            <button
              id={id === undefined ? undefined : `${id}-cancel`}
              type="button"
              data-confirm-cancel={name}
              data-autofocus={destructive ? true : undefined}
              onClick={() => setAsking(false)}
            >
              {t('cancel')}
            </button>
          </div>
        </QuestionStep>
      ) : null}
    </>
  );
}
