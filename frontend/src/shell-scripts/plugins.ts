// The page's helpers for the window plug-ins, each a command of the shell's own ("plugin:NAME|COMMAND") sent
// through the page's bridge as it stands when the helper is called.
import type { NorvaneBridge, NorvanePlugins } from '../bridge';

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
