// The page's first reads, made as its script begins, before the rest of it has run: the start-up state, and,
// when the page opens on Home, Home's reads, tentatively, since whether Home is shown depends on the start-up
// state. The page's early script (early-reads) has usually sent them already, before this script was even
// compiled; these calls then take its answers over rather than sending them again. The desktop and the
// service answer them while the page's script runs; the page keeps Home's answers once the start-up state
// says the service is there, and lets them go unused otherwise.
import type { StartupReport } from './areas/startup';
import { readHomeAhead } from './areas/home/reads-ahead';
import { call, letGoEarlyReads, takeOverEarlyReads } from './client/call';
import { areaOf } from './area-of';
import { takeEarlyReads } from './early-reads/hand-over';
import { followStartupSettled } from './startup-settled';

const early = takeEarlyReads(window);
if (early !== null) takeOverEarlyReads(early.reads);
// Whether the page's early script ran before this one (it does wherever the bridge is).
export const earlyScriptRan = early !== null;
export const opensOnHome = areaOf(location.pathname) === 'home';
followStartupSettled(window);
export const startupSent = call<StartupReport>('startup_status');
export const homeReadAhead = opensOnHome ? readHomeAhead(true, early?.at) : null;
letGoEarlyReads();
