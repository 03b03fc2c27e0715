// Keyboard behaviour shared by the page's questions: while one is open, focus moves into it and Tab and
// Shift+Tab cycle through its controls, Escape declines it, and focus goes back where it was once it
// closes. The control that opened a question is often busy while it asks (disabled until its command
// ends, or drawn anew once it does), so focus waits nearby for it and goes to it once it can take it.
import type { RefObject } from 'preact';
import { useEffect, useRef } from 'preact/hooks';

const focusableSelector = 'button, [href], input, select, textarea, summary, [tabindex]:not([tabindex="-1"])';

// Moves focus to `element` and brings it into view only as far as needed: the engine's own scroll on focus
// centres the control, which jumps the page by hundreds of pixels when a question opens just below it.
export function focusGently(element: HTMLElement): void {
  element.focus({ preventScroll: true });
  element.scrollIntoView?.({ block: 'nearest', inline: 'nearest' });
}

// Puts focus on the first field of a form once it opens (`open` true, on its first drawing or later once it
// has loaded), as a form opened by the keyboard is typed into at once; the engine leaves focus on the
// document's body when the control that opened it is gone from the page. A user already typing in another
// field keeps it.
export function useFocusOnOpen(container: RefObject<HTMLElement>, open = true): void {
  const focused = useRef(false);
  useEffect(() => {
    const box = container.current;
    // Closed, it opens afresh next time.
    if (!open) focused.current = false;
    if (!open || focused.current || box === null) return;
    focused.current = true;
    const active = document.activeElement;
    if (active instanceof HTMLElement && active.matches('input, select, textarea') && !box.contains(active)) return;
    const field = [...box.querySelectorAll<HTMLElement>('input:not([type="hidden"]), select, textarea')].find(
      (element) => !element.matches(':disabled') && element.closest('[hidden]') === null,
    );
    if (field !== undefined) focusGently(field);
  }, [open]);
}

// The controls of `container` a Tab can reach, in their order.
export function focusableIn(container: HTMLElement): HTMLElement[] {
  return [...container.querySelectorAll<HTMLElement>(focusableSelector)].filter(
    (element) => !element.matches(':disabled') && element.closest('[hidden]') === null,
  );
}

// Whether `element` can take focus now: in the page, enabled and shown.
function canTakeFocus(element: HTMLElement): boolean {
  return element.isConnected && !element.matches(':disabled') && element.closest('[hidden], [inert]') === null;
}

// What names a control across a new drawing of it: its id, else its action, else its classes.
function sameControl(opener: HTMLElement): (element: HTMLElement) => boolean {
  const { id } = opener;
  const action = opener.dataset['action'];
  const classes = opener.className;
  const tag = opener.tagName;
  return (element) => {
    if (element.tagName !== tag) return false;
    if (id !== '') return element.id === id;
    if (action !== undefined) return element.dataset['action'] === action;
    return classes !== '' && element.className === classes;
  };
}

// The first of `controls` after `opener` in the page's order, else the last one before it.
function nextTo(opener: HTMLElement, controls: HTMLElement[]): HTMLElement | undefined {
  const after = controls.find((control) => opener.compareDocumentPosition(control) & Node.DOCUMENT_POSITION_FOLLOWING);
  return after ?? controls.at(-1);
}

// Ends the wait of the last question that closed, when a new one opens before it ended.
let stopReturning: (() => void) | null = null;

// Where focus was when a question opened: the control, and the parts of the page around it then (the
// control may be gone from the page by the time the question closes).
export interface FocusOpener {
  element: HTMLElement;
  ancestors: HTMLElement[];
}

function openerOf(element: HTMLElement): FocusOpener {
  const ancestors: HTMLElement[] = [];
  for (let at = element.parentElement; at !== null && at !== document.body; at = at.parentElement) ancestors.push(at);
  return { element, ancestors };
}

// The control that last took focus. A control the page disables while its command runs loses focus to the
// document's body, and the program's question about that command comes only afterwards: the question then
// belongs to this control.
let lastFocused: FocusOpener | null = null;
if (typeof document !== 'undefined') {
  document.addEventListener(
    'focusin',
    (event) => {
      if (event.target instanceof HTMLElement && event.target !== document.body) lastFocused = openerOf(event.target);
    },
    true,
  );
}

export function rememberFocus(): FocusOpener | null {
  const element = document.activeElement;
  if (element instanceof HTMLElement && element !== document.body) return openerOf(element);
  return lastFocused;
}

// Gives focus back to the control that opened a question, once the question (`closing`) has closed. While
// the control cannot take it, the nearest control of the part of the page that held it does, and the page
// is watched until the control (or its new drawing) can: focus then goes there, unless the user has moved
// it meanwhile.
export function returnFocus(opener: FocusOpener | null, closing: HTMLElement | null = null): void {
  stopReturning?.();
  stopReturning = null;
  if (opener === null) return;
  const { element, ancestors } = opener;
  if (canTakeFocus(element)) {
    focusGently(element);
    return;
  }
  const matches = sameControl(element);
  // Where focus waits meanwhile; null while it has not been put anywhere.
  let waiting: HTMLElement | null = null;
  const userMoved = () => {
    const active = document.activeElement;
    if (active === null || active === document.body || active === waiting || active === element) return false;
    return active.isConnected && !(closing?.contains(active) ?? false);
  };
  const attempt = (): boolean => {
    if (userMoved()) return true;
    if (canTakeFocus(element)) {
      focusGently(element);
      return true;
    }
    const scope = ancestors.find((ancestor) => ancestor.isConnected && !(closing?.contains(ancestor) ?? false));
    if (scope === undefined) return true;
    const controls = focusableIn(scope).filter((control) => control.closest('.dialog') === null && !(closing?.contains(control) ?? false));
    const drawnAgain = element.isConnected ? undefined : controls.find(matches);
    if (drawnAgain !== undefined) {
      focusGently(drawnAgain);
      return true;
    }
    if (waiting === null || !canTakeFocus(waiting)) {
      waiting = (element.isConnected ? nextTo(element, controls) : controls[0]) ?? null;
      if (waiting !== null) focusGently(waiting);
    }
    return false;
  };
  if (attempt()) return;
  const observer = new MutationObserver(() => {
    if (attempt()) stop();
  });
  // A user who never comes back to the page leaves nothing watching for long.
  const timer = window.setTimeout(() => stop(), 60_000);
  const stop = () => {
    observer.disconnect();
    window.clearTimeout(timer);
    if (stopReturning === stop) stopReturning = null;
  };
  observer.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['disabled', 'hidden', 'inert'] });
  stopReturning = stop;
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
    stopReturning?.();
    stopReturning = null;
    const before = rememberFocus();
    const first = box.querySelector<HTMLElement>('[data-autofocus]:not(:disabled)') ?? focusableIn(box)[0];
    if (first) focusGently(first);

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
      // Focus moved by the keyboard shows where it is, also where the trap moves it itself.
      box.dataset['keyboard'] = '';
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
      delete box.dataset['keyboard'];
      returnFocus(before, box);
    };
  }, [open]);
}
