// The page's helpers for the window plug-ins, each a command of the shell's own ("plugin:NAME|COMMAND") sent
// through the page's bridge as it stands when the helper is called; and the page's history held to the
// addresses the page uses.
import type { NorvaneBridge, NorvanePlugins } from '../bridge';
import constants from './constants.json';

export function installPlugins(target: Window): void {
  const plugin = (name: string, command: string, args: unknown) =>
    (target.__NORVANE__ as NorvaneBridge).invoke('plugin:' + name + '|' + command, args);
  const plugins: NorvanePlugins = {
    writeText: (text) => plugin('clipboard-manager', 'write_text', { text }),
    startDragging: () => plugin('window', 'start_dragging', {}),
    setTheme: (theme) => plugin('window', 'set_theme', { theme }),
  };
  Object.defineProperty(target, '__NORVANE_PLUGINS__', { value: Object.freeze(plugins) });
}

// A history entry's address is kept by the desktop too, in the view's list of entries: one longer than the
// page ever uses is refused before the engine takes it, as the engine refuses a state it cannot keep. The
// address is read once, so that what is checked is what is passed on; the methods cannot be replaced.
export function holdHistoryAddresses(target: Pick<typeof globalThis, 'History' | 'DOMException'>): void {
  const prototype = target.History.prototype;
  for (const name of ['pushState', 'replaceState'] as const) {
    const original = prototype[name];
    Object.defineProperty(prototype, name, {
      value: function (this: History, data: unknown, unused: string, url?: string | URL | null) {
        if (url === undefined || url === null) return original.call(this, data, unused, url);
        const address = String(url);
        if (address.length > constants.page_address_limit) {
          throw new target.DOMException('The address is longer than the page uses', 'SecurityError');
        }
        return original.call(this, data, unused, address);
      },
      writable: false,
      configurable: false,
    });
  }
}
