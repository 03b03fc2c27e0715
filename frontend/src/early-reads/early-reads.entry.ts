// The page's early script, loaded by index.html before the module script: its first reads.
import { sendEarlyReads } from './hand-over';

sendEarlyReads(window);
