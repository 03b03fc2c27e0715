// The page's early script, which index.html loads at the end of its body in place of the page's own module
// script: the document's settings, its first reads, Home as the page last drew it when it opens on Home
// (kept-home.ts), then the page's own script and the worker that loads the engine's locale data while that
// script is compiled. With a kept drawing in the root both come once the frame that shows the drawing was
// drawn, so that neither holds that frame up; without one they come at once.
import { placeKeptHome, pageBuild } from '../kept-home';
import { loadSettings, showPlatform, showSettings } from '../page-settings';
import { openingPath } from '../restart-path';
import { traceHomeDrawn } from '../start-trace';
import { startFormatWarm } from './format-warm';
import { sendEarlyReads } from './hand-over';
import { pageStorage } from '../page-storage';

// The worker's address, which the build gives.
declare const __NORVANE_FORMAT_WARM__: string;

const pageScript = document.currentScript?.dataset['pageScript'];
// The reads first: the settings are read from the page's storage, which the engine may still be opening.
sendEarlyReads(window);
showPlatform();
showSettings(loadSettings());
const root = document.getElementById('root');
const kept =
  root !== null &&
  pageScript !== undefined &&
  placeKeptHome(root, pageBuild(new URL(pageScript, document.baseURI).href), openingPath(location.pathname, pageStorage()));
traceHomeDrawn();
const load = () => {
  if (pageScript !== undefined) {
    const script = document.createElement('script');
    script.type = 'module';
    script.src = pageScript;
    document.head.appendChild(script);
  }
  startFormatWarm(__NORVANE_FORMAT_WARM__);
};
if (kept) requestAnimationFrame(() => setTimeout(load));
else load();
