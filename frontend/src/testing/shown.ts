// Views drawn into the document for a test. Importing this clears the document after each test of the file
// and sets its language back to English.
import { render } from 'preact';
import { afterEach } from 'vitest';

afterEach(() => {
  document.body.replaceChildren();
  document.documentElement.lang = 'en';
});

export function shown(node: preact.VNode): HTMLElement {
  const root = document.createElement('div');
  document.body.append(root);
  render(node, root);
  return root;
}
