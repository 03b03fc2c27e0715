// Where the page's start spends its time, for a developer who profiles it: while the desktop traces its start
// it opens the page with "?start-trace", and the page then marks its own steps on the performance timeline,
// where the desktop bench reads them beside the desktop's own. Without the switch a mark costs one test.
const tracing = typeof location !== 'undefined' && new URLSearchParams(location.search).has('start-trace');

export function startMark(step: string): void {
  if (tracing) performance.mark(step);
}
