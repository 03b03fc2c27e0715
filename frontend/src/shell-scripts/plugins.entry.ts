// The script the shell injects into the page's own world after the bridge: the plug-in helpers.
import { installPlugins } from './plugins';

installPlugins(window);
