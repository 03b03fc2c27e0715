// The window's own title bar: pressing on its free area moves the window, a double press does what the
// user's system does for a title bar.
import { call, plugins } from './commands.js';

const controls = 'button, select, input, a, [data-no-drag]';

export function attachTitleBar(bar, reportFailure) {
  bar.addEventListener('mousedown', (event) => {
    if (event.button !== 0 || event.target.closest(controls)) return;
    if (event.detail === 2) {
      call('perform_titlebar_double_click').then((answer) => {
        if (!answer.ok) reportFailure(answer.failure);
      });
      return;
    }
    if (event.detail === 1) {
      // The shell moves the window from the press it has just seen; a refusal leaves the window where it is.
      plugins()
        ?.startDragging()
        .catch(() => {});
    }
  });
}
