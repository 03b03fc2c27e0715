import './styles/app.css';

import { render } from 'preact';

import { App } from './app';
import { readStartup } from './areas/startup';
import { followEnterKey } from './enter-key';
import { applySettings, loadSettings } from './page-settings';
import { returnAfterRestart } from './restart-return';
import { startMark, traceHomeDrawn } from './start-trace';
import { keepTabInPage } from './tab-wrap';

// Every refusal of the page's content policy is counted where the window tests read it.
function countPolicyViolations(): void {
  const root = document.documentElement;
  root.dataset['policyViolations'] = '0';
  document.addEventListener('securitypolicyviolation', () => {
    root.dataset['policyViolations'] = String(Number(root.dataset['policyViolations'] ?? '0') + 1);
  });
}

// The title bar leaves room for the window buttons macOS draws over the page; other systems draw theirs in a
// frame of their own. The engine names its system in its user agent.
startMark('script');
document.documentElement.dataset['platform'] = /Macintosh|Mac OS X/.test(navigator.userAgent) ? 'mac' : 'other';
countPolicyViolations();
followEnterKey(document);
keepTabInPage(document);
returnAfterRestart();
const settings = loadSettings();
applySettings(settings);
// The start-up state is read before the first drawing: the service has usually started by the time the page
// runs, so the first drawing shows the areas and they ask for their data at once, rather than after a
// drawing of the start-up screen. A read never waits for the service, and a failed one is shown as such.
void readStartup().then((initialStartup) => {
  startMark('start-up read');
  const container = document.getElementById('root');
  if (container !== null) render(<App initialSettings={settings} initialStartup={initialStartup} />, container);
  document.documentElement.dataset['started'] = 'true';
  startMark('first render');
});
traceHomeDrawn();
