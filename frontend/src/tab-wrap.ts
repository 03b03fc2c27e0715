// Tab from the page's last control would leave the page for the window around it, where focus shows
// nowhere and the next Tab brings it back to the top: a stop the user cannot see. The page keeps the focus
// instead, going round from its last control to its first, and with Shift+Tab from its first to its last.
// An open modal question keeps the keyboard to itself (its own trap goes round within it).
import { focusableIn } from './components/focus-trap';

// A control inside a closed fold is not shown, and the engine's Tab passes it by; the fold's own summary is
// shown (unless a closed fold around that one hides it too).
function shown(control: HTMLElement): boolean {
  if (control.closest('[inert]') !== null) return false;
  for (let fold = control.closest('details'); fold !== null; fold = fold.parentElement?.closest('details') ?? null) {
    if (!fold.open && [...fold.children].find((child) => child.matches('summary')) !== control) return false;
  }
  return true;
}

export function keepTabInPage(root: Document): void {
  // Listened for on the window, after the questions' own traps (which listen on the document) had their turn.
  (root.defaultView ?? window).addEventListener('keydown', (event) => {
    if (event.key !== 'Tab' || event.defaultPrevented || event.ctrlKey || event.altKey || event.metaKey) return;
    if (root.querySelector('[aria-modal="true"]') !== null) return;
    const controls = focusableIn(root.body).filter(shown);
    const first = controls[0];
    const last = controls.at(-1);
    if (first === undefined || last === undefined) return;
    const active = root.activeElement;
    const leaving = event.shiftKey ? active === first : active === last;
    if (!leaving) return;
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  });
}
