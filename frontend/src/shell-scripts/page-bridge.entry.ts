// The script the shell injects into the page's own world: the page's half of the command bridge.
import { type PageBridgeParameters, installPageBridge } from './page-bridge';

installPageBridge(window, shellParameters as PageBridgeParameters);
