// @vitest-environment happy-dom
import { render } from 'preact';
import { act } from 'preact/test-utils';
import { expect, test } from 'vitest';

import { navigate, usePathname } from './router';

function ShownPath() {
  return <p id="shown-path">{usePathname()}</p>;
}

test('a move made before the page starts following the path is still shown', async () => {
  window.history.replaceState(null, '', '/models');
  const host = document.createElement('div');
  document.body.append(host);
  // Drawn, but its effects (which add the listeners) not yet run: the move happens in between.
  render(<ShownPath />, host);
  navigate('/models/subscriptions');
  // The effects run after the next frame; then the page draws again.
  await new Promise((resolve) => setTimeout(resolve, 150));
  await act(async () => {
    await new Promise((resolve) => setTimeout(resolve, 0));
  });
  expect(host.querySelector('#shown-path')?.textContent).toBe('/models/subscriptions');
  act(() => render(null, host));
  host.remove();
});
