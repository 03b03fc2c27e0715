// The page's early script, loaded by index.html before the module script: its first reads, then the worker
// that loads the engine's locale data while the module script is compiled.
import { startFormatWarm } from './format-warm';
import { sendEarlyReads } from './hand-over';

// The worker's address, which the build gives.
declare const __NORVANE_FORMAT_WARM__: string;

sendEarlyReads(window);
startFormatWarm(__NORVANE_FORMAT_WARM__);
