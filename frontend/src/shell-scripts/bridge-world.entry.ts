// The script the shell injects into its own world, the only one that reaches its message handler.
import { type BridgeWorld, type BridgeWorldParameters, installBridgeWorld } from './bridge-world';

installBridgeWorld(window as unknown as BridgeWorld, shellParameters as BridgeWorldParameters);
