// The page: the title bar over the navigation column and the areas, the service banner above the area,
// and the program's confirmations over everything. While the service starts, or after it failed to start,
// the start-up screen takes the place of every area but Settings.
import { useEffect, useLayoutEffect, useRef, useState } from 'preact/hooks';

import type { AreaProps } from './areas/area-props';
import { readFirstPageAtMove } from './areas/sessions/first-page';
import { HomeArea, settleHomeAhead } from './areas/home';
import { useSnapshot } from './areas/service';
import { type StartupView, StartupSection, startupFailed, startupSettled, useStartup } from './areas/startup';
import { ConfirmationDialog } from './components/confirmation-dialog';
import { fetchAheadAfterFrame, lazyView } from './components/lazy-view';
import { LeaveDialog } from './components/leave-dialog';
import { Navigation } from './components/navigation';
import { OperationTracker } from './components/operation-tracker';
import { ServiceBanner } from './components/service-banner';
import { TitleBar } from './components/title-bar';
import { PlanNamesShown, planNamesOf } from './names';
import { type PageSettings, applySettings, saveSettings } from './page-settings';
import { type Area, areaOf, onMove, usePathname, useTopOnMove } from './router';
import { useScrollHold } from './scroll-hold';

// The area components but Settings, which the shell draws itself (it stays reachable during start-up). Home
// is the first view and comes with the page's first script; every other area's code is fetched once the
// first area has been drawn and the page is idle, or when the area is opened before that.
const lazyAreas = {
  trial: lazyView(() => import('./areas/trial').then((module) => module.TrialArea)),
  models: lazyView(() => import('./areas/models').then((module) => module.ModelsArea)),
  routing: lazyView(() => import('./areas/routing').then((module) => module.RoutingArea)),
  agents: lazyView(() => import('./areas/agents').then((module) => module.AgentsArea)),
  sessions: lazyView(() => import('./areas/sessions').then((module) => module.SessionsArea)),
};
const areaViews: Record<Exclude<Area, 'settings'>, preact.ComponentType<AreaProps>> = { home: HomeArea, ...lazyAreas };
const SettingsArea = lazyView(() => import('./areas/settings').then((module) => module.SettingsArea));
// Whether the areas are drawn, rather than the start-up screen in their place: a move then sets the first read
// of the area it shows going at once, while the area's code comes and the area is drawn.
let areasOpen = false;
onMove((path) => readFirstPageAtMove(path, areasOpen, lazyAreas.sessions.fetchAhead));
// The order they are fetched in ahead: the slowest to show first.
const fetchedAhead = [lazyAreas.sessions, lazyAreas.agents, lazyAreas.models, lazyAreas.routing, lazyAreas.trial, SettingsArea];

// Draws everything again when the document's language changes, from the settings or from outside.
function useDocumentLanguage(): void {
  const [, setVersion] = useState(0);
  useEffect(() => {
    const observer = new MutationObserver(() => setVersion((version) => version + 1));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    return () => observer.disconnect();
  }, []);
}

export function App({ initialSettings, initialStartup }: { initialSettings: PageSettings; initialStartup?: StartupView }) {
  useDocumentLanguage();
  const [settings, setSettings] = useState(initialSettings);
  const startup = useStartup(initialStartup);
  const snapshot = useSnapshot(startupSettled(startup));
  const pathname = usePathname();
  const area = areaOf(pathname);
  const content = useRef<HTMLElement>(null);
  useTopOnMove(content, pathname);
  useScrollHold(content, pathname);

  const changeSettings = (next: PageSettings) => {
    setSettings(next);
    saveSettings(next);
    applySettings(next);
  };

  const startupState = startup.status === 'ready' ? String(startup.value.state ?? '') : startup.status;
  const settled = startupSettled(startup);
  const areasShown = settled && !startupFailed(startup);
  // Set going before the first frame, so that the fetches start as soon as it has been drawn. Home's reads
  // made ahead of the first drawing are held while the service starts, for the drawing that shows the areas.
  useLayoutEffect(() => {
    areasOpen = areasShown;
    if (areasShown) fetchAheadAfterFrame(fetchedAhead);
    if (settled) settleHomeAhead(areasShown);
  }, [areasShown, settled]);
  return (
    <>
      <TitleBar snapshot={snapshot.view} />
      <div id="frame">
        <Navigation current={area} />
        <main id="content" ref={content} data-area={area} data-startup={startupState}>
          <OperationTracker reload={snapshot.reload} />
          {area === 'settings' ? (
            <SettingsArea settings={settings} change={changeSettings} />
          ) : areasShown ? (
            (() => {
              const View = areaViews[area];
              return (
                <PlanNamesShown.Provider value={planNamesOf(snapshot)}>
                  <View snapshot={snapshot} />
                </PlanNamesShown.Provider>
              );
            })()
          ) : (
            <StartupSection view={startup} />
          )}
          {/* After the area, held at the foot of the window: when it comes or goes nothing above it moves. */}
          <ServiceBanner snapshot={snapshot} />
        </main>
      </div>
      <LeaveDialog />
      <ConfirmationDialog />
    </>
  );
}
