// Enter in a one-line field sends what the field belongs to, as it does in a form, for the groups of fields
// that are not forms of their own (the action is a confirm step, or the group sits inside a larger form). A
// group names its default button with `data-default-action`; the nearest one around the field, within its
// card or form, is clicked, unless it is turned off, in which case nothing happens (as a form does with a
// turned-off button); a card with no default action of its own sends nothing. A field of a form with a
// submit button, a text area and a field whose input method is still composing keep their own Enter.
const defaultAction = '[data-default-action]';

// A field's search for its default action ends at its card, form or dialog.
const boundary = 'section, article, form, .card, [role="dialog"]';

const oneLine = new Set(['text', 'password', 'url', 'number', 'search', 'email', 'tel']);

export function defaultActionFor(field: Element): HTMLButtonElement | null {
  if (!(field instanceof HTMLInputElement) || !oneLine.has(field.type)) return null;
  if (field.form?.querySelector('button[type="submit"], button:not([type]), input[type="submit"]')) return null;
  for (let around = field.parentElement; around !== null; around = around.parentElement) {
    const found = around.querySelector<HTMLButtonElement>(defaultAction);
    if (found !== null) return found.disabled || found.hidden ? null : found;
    if (around.matches(boundary)) break;
  }
  return null;
}

export function followEnterKey(root: Document): void {
  root.addEventListener('keydown', (event) => {
    if (event.key !== 'Enter' || event.isComposing || event.shiftKey || event.ctrlKey || event.altKey || event.metaKey) {
      return;
    }
    if (event.defaultPrevented || event.target === null) return;
    const button = defaultActionFor(event.target as Element);
    if (button === null) return;
    event.preventDefault();
    button.click();
  });
}
