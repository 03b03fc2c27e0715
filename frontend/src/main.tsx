import './styles/app.css';
// First of the page's script, so that its reads go out before the rest of it runs.
import { earlyScriptRan, homeReadAhead, opensOnHome, startupSent } from './first-reads';

import { render } from 'preact';

import { App } from './app';
import { releaseHomeAhead } from './areas/home';
import { keepReadsAhead } from './client/call';
import { loadCodeWords } from './code-words';
import { readStartup, startupFailed, startupSettled } from './areas/startup';
import { followEnterKey } from './enter-key';
import { firstFontSteps } from './first-fonts';
import { formatSteps } from './format';
import { inTurns } from './in-turns';
import { keptHomeTakenOver, showsKeptHome } from './kept-home';
import { applySettings, loadSettings, showPlatform } from './page-settings';
import { returnAfterRestart } from './restart-return';
import { startMark, traceHomeDrawn, traceTakenOver } from './start-trace';
import { keepTabInPage } from './tab-wrap';

// How long the first drawing waits for Home's reads made ahead of it.
const readsAheadWaitMs = 150;

// Every refusal of the page's content policy is counted where the window tests read it.
function countPolicyViolations(): void {
  const root = document.documentElement;
  root.dataset['policyViolations'] = '0';
  document.addEventListener('securitypolicyviolation', () => {
    root.dataset['policyViolations'] = String(Number(root.dataset['policyViolations'] ?? '0') + 1);
  });
}

startMark('script');
showPlatform();
countPolicyViolations();
followEnterKey(document);
keepTabInPage(document);
returnAfterRestart();
const settings = loadSettings();
applySettings(settings);
// The start-up state is read before the first drawing: the service has usually started by the time the page
// runs, so the first drawing shows the areas and they ask for their data at once, rather than after a
// drawing of the start-up screen. A read never waits for the service, and a failed one is shown as such.
// When the page opens on Home, Home's reads went out beside it (first-reads), and once the start-up state
// says the service is there the first drawing waits a moment for their answers, so that it shows them; a
// slow service gets its loading screen after that moment all the same. While the service still starts they
// stay held (the desktop answers them once it has started) for the drawing that shows Home once the start
// has ended (see the App); a failed start lets them go unused, as does a first drawing that shows no area.
const startup = readStartup(startupSent);
// Home as the page last drew it may stand in the root already, drawn before this script was loaded
// (kept-home.ts): the first drawing then draws into its elements, which change only where this start's
// answers differ, and the faces it writes with were looked up when it was drawn.
const keptShown = showsKeptHome();
// While the page waits for its answers, the faces and the formats Home writes with are made ready a step at a
// time, so that the first drawing need not make them; what is left when it begins, it makes itself.
const preparing = opensOnHome && !keptShown ? inTurns([...firstFontSteps(document), ...formatSteps()]) : null;
// The failure codes' words come a second after the first drawing, unless it is to tell a failure: then it
// waits for them, so that it shows the failure's words as it shows the rest.
const codeWordsAfterMs = 1000;
const failed = (answer: unknown) => typeof answer === 'object' && answer !== null && 'ok' in answer && answer.ok === false;
void startup.then(async (initialStartup) => {
  startMark('start-up read');
  let failureShown = initialStartup.status === 'failed' || startupFailed(initialStartup);
  if (homeReadAhead !== null && startupSettled(initialStartup) && !startupFailed(initialStartup)) {
    keepReadsAhead();
    const ahead = await Promise.race([homeReadAhead, new Promise((resolve) => setTimeout(resolve, readsAheadWaitMs))]);
    if (Array.isArray(ahead) && ahead.some(failed)) failureShown = true;
    startMark('home read ahead');
  } else if (startupSettled(initialStartup)) {
    releaseHomeAhead();
  }
  if (failureShown) await loadCodeWords().catch(() => {});
  preparing?.stop();
  const container = document.getElementById('root');
  if (container !== null) render(<App initialSettings={settings} initialStartup={initialStartup} />, container);
  if (keptShown) {
    keptHomeTakenOver();
    traceTakenOver();
  }
  document.documentElement.dataset['started'] = 'true';
  startMark('first render');
  // Once the first drawing is on screen and the user's first steps had their turn: a view that tells a
  // failure sooner fetches the words itself. A click in the first moments (the area it opens drawing its
  // first frame) would otherwise wait while the words' script is compiled.
  requestAnimationFrame(() => setTimeout(() => void loadCodeWords().catch(() => {}), codeWordsAfterMs));
});
if (!earlyScriptRan) traceHomeDrawn();
