// The page: the title bar over the areas, and the program's confirmations over everything.
import { useCallback, useEffect, useState } from 'preact/hooks';

import { DiagnosticsSection } from './areas/diagnostics';
import { ServiceSection } from './areas/service';
import { StartupSection } from './areas/startup';
import { ConfirmationDialog } from './components/confirmation-dialog';
import { TitleBar } from './components/title-bar';
import type { PageSettings } from './page-settings';

// Draws everything again when the document's language changes, from the settings or from outside.
function useDocumentLanguage(): void {
  const [, setVersion] = useState(0);
  useEffect(() => {
    const observer = new MutationObserver(() => setVersion((version) => version + 1));
    observer.observe(document.documentElement, { attributes: true, attributeFilter: ['lang'] });
    return () => observer.disconnect();
  }, []);
}

export function App(_props: { initialSettings: PageSettings }) {
  useDocumentLanguage();
  const [started, setStarted] = useState(false);
  const settled = useCallback(() => setStarted(true), []);
  return (
    <>
      <TitleBar />
      <main id="content">
        <StartupSection settled={settled} />
        <ServiceSection active={started} />
        <DiagnosticsSection />
      </main>
      <ConfirmationDialog />
    </>
  );
}
