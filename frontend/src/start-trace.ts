// Where the page's start spends its time, for a developer who profiles it: while the desktop traces its start
// it opens the page with "?start-trace", and the page then marks its own steps on the performance timeline,
// where the desktop bench reads them beside the desktop's own. Without the switch a mark costs one test.
const tracing = typeof location !== 'undefined' && new URLSearchParams(location.search).has('start-trace');

export function startMark(step: string): void {
  if (!tracing) return;
  performance.mark(step);
  console.info(`norvane-page: ${step}`);
}

// The home page with its data: the set-up checklist done, the agents, the recent sessions and the week's cost.
function homeShown(): boolean {
  return (
    document.querySelectorAll('#setup-checklist li[data-state="done"]').length === 4 &&
    document.querySelector('#home-agents li[data-agent]') !== null &&
    document.querySelector('#recent-sessions li[data-session]') !== null &&
    document.querySelector('#home-usage [data-fact="estimated_cost"]') !== null
  );
}

// While tracing, the first frame that shows the home page with its data is marked, and said on the console,
// which the desktop writes to its standard output then, so that a harness that started the process sees the
// moment without asking the page. The page looks once a frame, at the start of it; a task queued from the
// frame's callback runs once that frame was drawn.
export function traceHomeDrawn(): void {
  if (!tracing) return;
  const look = () => {
    if (!homeShown()) {
      requestAnimationFrame(look);
      return;
    }
    startMark('home shown');
    setTimeout(() => {
      startMark('home drawn');
    });
  };
  requestAnimationFrame(look);
}

// While tracing, the frame after the page's first drawing was made into a kept drawing of Home: from then on
// the page's components show this start's answers.
export function traceTakenOver(): void {
  if (!tracing) return;
  requestAnimationFrame(() => setTimeout(() => startMark('home taken over')));
}
