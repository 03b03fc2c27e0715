// The script the shell injects into the page's own world after the bridge: the plug-in helpers, and the
// page's history held to the addresses it uses.
import { holdHistoryAddresses, installPlugins } from './plugins';

installPlugins(window);
holdHistoryAddresses(window);
