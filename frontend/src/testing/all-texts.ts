// The tests draw any area's views without the area's code having been loaded as the page loads it: every
// table is there from the start, the failure codes' words too. That each script of the page carries its own
// tables, text-chunks.test.ts checks.
import '../messages';
import { loadCodeWords } from '../code-words';

await loadCodeWords();
