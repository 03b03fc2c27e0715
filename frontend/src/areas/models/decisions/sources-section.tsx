// The compute sources a decision service can draw on, each with its state; a ready one with a suggestion
// offers to fill the new-service and context forms from it.
import { useEffect, useState } from 'preact/hooks';

import { type DecisionSourceSummary, decisionConnectionSources } from '../../../client/models-catalog';
import { CardHeading, FailureView } from '../../../components/common';
import { t, tValue } from '../../../texts';
import type { Loaded } from './listing';

export function SourcesSection({ onUse }: { onUse: (source: DecisionSourceSummary) => void }) {
  const [view, setView] = useState<Loaded<DecisionSourceSummary[]>>({ status: 'loading' });
  useEffect(() => {
    void decisionConnectionSources().then((answer) =>
      setView(answer.ok ? { status: 'ready', value: answer.value.sources } : { status: 'failed', failure: answer.failure }),
    );
  }, []);
  return (
    <section class="card" id="decision-sources" data-status={view.status}>
      <CardHeading text={t('catalog_sources_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && view.value.length === 0 ? <p class="muted">{t('catalog_sources_empty')}</p> : null}
      {view.status === 'ready' ? (
        <ul class="item-list">
          {view.value.map((source) => (
            <li key={source.source_id} data-source={source.source_id} data-source-state={source.state}>
              <strong data-supplied data-id={source.source_id}>
                {source.display_name ?? t('catalog_source_unnamed')}
              </strong>{' '}
              {source.endpoint_host ? <small data-supplied>{source.endpoint_host}</small> : null}{' '}
              <span>{tValue('catalog_source_state', source.state)}</span>
              {source.suggestion && source.state === 'ready' ? (
                <button
                  type="button"
                  data-action="use-source"
                  onClick={() => onUse(source)}
                >
                  {t('catalog_source_use')}
                </button>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
