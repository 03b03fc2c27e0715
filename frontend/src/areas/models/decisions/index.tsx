// The models area's decision-services page: the judges a complexity classifier calls. The services of each
// version with their tests, edits and deletions; the compute sources a service can draw on; the decision
// context the daemon resolves for an endpoint and model; and the classifier's header secret, test and API
// contract export.
import { useEffect, useRef, useState } from 'preact/hooks';

import { computeManagementSnapshot } from '../../../client/models';
import type { ApplyResult, ContextPreviewRequest, DecisionSourceSummary } from '../../../client/models-catalog';
import { CardHeading, FailureView } from '../../../components/common';
import { t, tValue } from '../../../texts';
import type { AreaProps } from '../../area-props';
import { ClassifierSection } from './classifier-section';
import { ContextPreview } from './context-preview';
import { type Listed, type Loaded, type Version, listServices, text, versions } from './listing';
import { type ModelNames, modelNamesOf, noModelNames } from './model-names';
import { NewService } from './new-service';
import { ServiceEntry } from './service-entry';
import { SourcesSection } from './sources-section';

export function DecisionsPage(_props: AreaProps) {
  const [version, setVersion] = useState<Version>('v3');
  // The list last read, with the version it was read for: a list is shown only under its own version, so
  // that a version just chosen never shows, and never edits, the services of the one before it.
  const [listed, setListed] = useState<{ version: Version; services: Loaded<Listed[]> }>({
    version: 'v3',
    services: { status: 'loading' },
  });
  const services: Loaded<Listed[]> = listed.version === version ? listed.services : { status: 'loading' };
  // Only the last read asked for is shown: an earlier one that answers later is let go.
  const latest = useRef(0);
  const [prefill, setPrefill] = useState<Partial<ContextPreviewRequest> | null>(null);
  const [source, setSource] = useState<DecisionSourceSummary | null>(null);
  // The service the user last deleted: its row leaves the list, so the list itself says what happened.
  const [deleted, setDeleted] = useState<{ name: string; state: ApplyResult['state'] } | null>(null);

  const [modelNames, setModelNames] = useState<ModelNames>(() => noModelNames);

  // The sources' own names for their models; without them a service's model stays under Details alone.
  useEffect(() => {
    let current = true;
    void computeManagementSnapshot().then((answer) => {
      if (current && answer.ok && answer.value !== null && Array.isArray(answer.value.sources)) {
        const names = modelNamesOf(answer.value.sources);
        setModelNames(() => names);
      }
    });
    return () => {
      current = false;
    };
  }, []);

  // A list read again after a change of its own stays shown meanwhile (`inPlace`), so that the service
  // changed keeps its line saying how the change went.
  const load = async (which: Version, inPlace = false) => {
    latest.current += 1;
    const mine = latest.current;
    if (!inPlace) setListed({ version: which, services: { status: 'loading' } });
    const answer = await listServices(which);
    if (mine !== latest.current) return;
    setListed({
      version: which,
      services: answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure },
    });
  };

  useEffect(() => {
    void load(version);
    return () => {
      latest.current += 1;
    };
  }, [version]);

  return (
    <div class="models-page" data-page="decisions">
      <section class="card" id="decision-services" data-status={services.status}>
        <CardHeading text={t('catalog_decisions_heading')}>
          <select
            id="decision-version"
            value={version}
            onChange={(event) => setVersion((event.currentTarget as HTMLSelectElement).value as Version)}
          >
            {versions.map((entry) => (
              <option key={entry} value={entry}>
                {tValue('catalog_decision_version', entry)}
              </option>
            ))}
          </select>
          <button type="button" onClick={() => void load(version)}>
            {t('refresh')}
          </button>
        </CardHeading>
        {deleted !== null ? (
          <p id="decision-services-deleted" class="notice" role="status" data-deleted={deleted.state}>
            <DeletedSentence name={deleted.name} state={deleted.state} />
          </p>
        ) : null}
        {services.status === 'loading' ? <p>{t('loading')}</p> : null}
        {services.status === 'failed' ? <FailureView failure={services.failure} /> : null}
        {services.status === 'ready' && services.value.length === 0 ? <p class="muted">{t('catalog_decisions_empty')}</p> : null}
        {services.status === 'ready' ? (
          <ul class="item-list">
            {services.value.map((listed) => (
              <ServiceEntry
                key={text(listed.service['id'])}
                version={version}
                listed={listed}
                modelNames={modelNames}
                changed={() => void load(version, true)}
                deleted={(name, state) => setDeleted({ name, state })}
              />
            ))}
          </ul>
        ) : null}
      </section>
      <SourcesSection
        onUse={(chosen) => {
          setSource(chosen);
          setPrefill({
            endpoint: chosen.suggestion?.endpoint ?? '',
            model: chosen.suggestion?.model ?? '',
            wire_protocol: chosen.suggestion?.wire_protocol === 'openai_decisions' ? 'openai_decisions' : 'kestrion',
          });
        }}
      />
      <NewService source={source} created={() => (version === 'v3' ? void load(version) : setVersion('v3'))} />
      <ContextPreview prefill={prefill} />
      <ClassifierSection />
    </div>
  );
}

const deletedSentences = {
  accepted: 'catalog_service_deleted_accepted',
  running: 'catalog_service_deleted_running',
  succeeded: 'catalog_service_deleted_succeeded',
  failed: 'catalog_service_deleted_failed',
} as const;

// What became of a deleted service, in a sentence with the service's own name in it; a state the page does
// not know reads as a deletion under way.
function DeletedSentence({ name, state }: { name: string; state: ApplyResult['state'] }) {
  const mark = '\u0000';
  const key = Object.hasOwn(deletedSentences, state) ? deletedSentences[state as keyof typeof deletedSentences] : deletedSentences.running;
  const [before, after] = t(key, { name: mark }).split(mark);
  return (
    <>
      {before}
      <strong data-supplied>{name}</strong>
      {after}
    </>
  );
}
