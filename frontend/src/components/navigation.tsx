// The navigation column: one link a area, moved to through the History API without loading the page.
import { type Area, areaPath, areas, navigate } from '../router';
import { type TextKey, t } from '../texts';

const labels: Record<Area, TextKey> = {
  home: 'nav_home',
  trial: 'nav_trial',
  models: 'nav_models',
  routing: 'nav_routing',
  agents: 'nav_agents',
  sessions: 'nav_sessions',
  settings: 'nav_settings',
};

export function Navigation({ current }: { current: Area }) {
  return (
    <nav id="navigation" aria-label={t('nav_label')}>
      {areas.map((area) => (
        <a
          key={area}
          href={areaPath[area]}
          data-area={area}
          aria-current={area === current ? 'page' : undefined}
          onClick={(event) => {
            event.preventDefault();
            navigate(areaPath[area]);
          }}
        >
          {t(labels[area])}
        </a>
      ))}
    </nav>
  );
}
