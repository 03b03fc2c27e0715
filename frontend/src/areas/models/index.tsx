// The models area: the sources first, then the area's other pages, one tab each.

// The area's texts, joined to the page's tables before any of its views is drawn.
import '../../messages/models';
import '../../messages/models-catalog';
import { navigate, useSubpath } from '../../router';
import { type TextKey, t } from '../../texts';
import type { AreaProps } from '../area-props';
import { DecisionsPage } from './decisions';
import { DirectoryPage } from './directory';
import { FeedPage } from './feed';
import { ScanPage } from './scan';
import { SourcesPage } from './sources';
import { SubscriptionsPage } from './subscriptions';
import './models.css';

type ModelsTab = 'sources' | 'subscriptions' | 'scan' | 'directory' | 'feed' | 'decisions';

const tabs: readonly { tab: ModelsTab; label: TextKey }[] = [
  { tab: 'sources', label: 'models_tab_sources' },
  { tab: 'subscriptions', label: 'models_tab_subscriptions' },
  { tab: 'scan', label: 'models_tab_scan' },
  { tab: 'directory', label: 'models_tab_directory' },
  { tab: 'feed', label: 'models_tab_feed' },
  { tab: 'decisions', label: 'models_tab_decisions' },
];

// The tab a sub-path opens: its first segment when it names one, the sources otherwise.
export function modelsTabOf(subpath: readonly string[]): ModelsTab {
  const first = subpath[0] ?? '';
  return tabs.some((entry) => entry.tab === first) ? (first as ModelsTab) : 'sources';
}

export function ModelsArea({ snapshot }: AreaProps) {
  const current = modelsTabOf(useSubpath());
  return (
    <div class="area" data-area="models" data-layout="column">
      <h1>{t('models_heading')}</h1>
      <nav class="area-tabs" aria-label={t('models_heading')}>
        {tabs.map(({ tab, label }) => (
          <a
            key={tab}
            href={`/models/${tab}`}
            data-tab={tab}
            aria-current={tab === current ? 'page' : undefined}
            onClick={(event) => {
              event.preventDefault();
              navigate(`/models/${tab}`);
            }}
          >
            {t(label)}
          </a>
        ))}
      </nav>
      {current === 'sources' ? <SourcesPage snapshot={snapshot} /> : null}
      {current === 'subscriptions' ? <SubscriptionsPage snapshot={snapshot} /> : null}
      {current === 'scan' ? <ScanPage snapshot={snapshot} /> : null}
      {current === 'directory' ? <DirectoryPage snapshot={snapshot} /> : null}
      {current === 'feed' ? <FeedPage snapshot={snapshot} /> : null}
      {current === 'decisions' ? <DecisionsPage snapshot={snapshot} /> : null}
    </div>
  );
}
