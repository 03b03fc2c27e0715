// Keyboard behaviour shared by the page's questions: while one is open, focus moves into it and Tab and
// Shift+Tab cycle through its controls, Escape declines it, and focus goes back where it was once it
// closes.
import type { RefObject } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

const focusableSelector = 'button, [href], input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';

// The controls of `container` a Tab can reach, in their order.
export function focusableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) => !element.matches(':disabled') && element.closest('[hidden]') === null,
  );
}

export interface FocusTrapOptions {
  // Changes whenever a new question is shown (its id); null while none is open.
  open: string | null;
  // What Escape does: exactly what the question's own decline button does.
  decline: () => void;
  // A modal question keeps the keyboard even when focus has left it (a click on the backdrop); an
  // inline one only acts while focus is inside it.
  modal: boolean;
}

export function useFocusTrap(container: RefObject<HTMLElement>, { open, decline, modal }: FocusTrapOptions): void {
  const declineRef = useRef(decline);
  declineRef.current = decline;

  useEffect(() => {
    const box = container.current;
    if (open === null || box === null) return undefined;
    const before = document.activeElement instanceof HTMLElement ? document.activeElement : null;
    const first = box.querySelector<HTMLElement>('[data-autofocus]:not(:disabled)') ?? focusableIn(box)[0];
    first?.focus();

    const onKey = (event: KeyboardEvent) => {
      const inside = box.contains(document.activeElement);
      if (!modal && !inside) return;
      if (event.key === 'Escape') {
        event.preventDefault();
        event.stopPropagation();
        declineRef.current();
        return;
      }
      if (event.key !== 'Tab') return;
      const controls = focusableIn(box);
      const last = controls.length - 1;
      if (last < 0) {
        event.preventDefault();
        return;
      }
      const at = inside ? controls.indexOf(document.activeElement as HTMLElement) : -1;
      if (event.shiftKey && at <= 0) {
        event.preventDefault();
        controls[last]?.focus();
      } else if (!event.shiftKey && (at === -1 || at === last)) {
        event.preventDefault();
        controls[0]?.focus();
      }
    };
    document.addEventListener('keydown', onKey, true);
    return () => {
      document.removeEventListener('keydown', onKey, true);
      if (before?.isConnected && !before.matches(':disabled')) before.focus();
    };
  }, [open]);
}
