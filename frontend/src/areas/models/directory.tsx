// The models area's directory page: the daemon's official model information, one kind at a time, 50
// records per page with "load more". A model record opens its details with the related records, looked up
// on the snapshot its page came from, and the model's reference view.
import { useEffect, useRef, useState } from 'preact/hooks';

import type { Result } from '../../client/failure';
import { type Json, numberText } from '../../client/json';
import {
  type MetadataDetail,
  type MetadataEntry,
  type MetadataPage,
  type MetadataSnapshot,
  getModelMetadata,
  listModelMetadata,
  metadataName,
  modelReferenceQuery,
} from '../../client/models-catalog';
import { CardHeading, CodeFold, Fact, FailureView } from '../../components/common';
import { WindowedList } from '../../components/windowed-list';
import { t, tValue } from '../../texts';
import type { AreaProps } from '../area-props';
import './catalog.css';
import { KnownFacts, ReferenceView } from './model-facts';
import { ValueText } from './value-text';
import {
  type DirectoryKind,
  directoryKinds,
  directoryListing,
  directoryRetryDelays,
  directorySearchLimit,
  directoryStale,
  relatedKinds,
} from './catalog-rules';

interface Listing {
  kind: DirectoryKind;
  search: string;
  records: MetadataEntry[];
  snapshot: MetadataSnapshot | null;
  total: string;
  next_cursor: string | null;
}

const wait = (millis: number) => new Promise((resolve) => setTimeout(resolve, millis));

// One page: a listing refused as a stale preview is tried again 40 ms and 80 ms later.
async function fetchPage(kind: DirectoryKind, search: string, cursor: string | null): Promise<Result<MetadataPage>> {
  let answer = await listModelMetadata(directoryListing(kind, search, cursor));
  for (const delay of answer.ok ? [] : directoryRetryDelays(answer.failure)) {
    await wait(delay);
    answer = await listModelMetadata(directoryListing(kind, search, cursor));
    if (answer.ok) break;
  }
  return answer;
}

export function DirectoryPage(_props: AreaProps) {
  const [kind, setKind] = useState<DirectoryKind>('model_metadata');
  const [search, setSearch] = useState('');
  const [listing, setListing] = useState<Listing | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [loading, setLoading] = useState(false);
  const [opened, setOpened] = useState<{ entry: MetadataEntry; snapshot: MetadataSnapshot | null } | null>(null);
  const generation = useRef(0);

  // Lists from the first page, or the page after `from`; a stale cursor starts again from the first page.
  const load = async (which: DirectoryKind, text: string, from: Listing | null) => {
    const mine = ++generation.current;
    setLoading(true);
    let answer = await fetchPage(which, text, from?.next_cursor ?? null);
    let restarted = false;
    if (!answer.ok && from !== null && directoryStale(answer.failure)) {
      answer = await fetchPage(which, text, null);
      restarted = true;
    }
    if (mine !== generation.current) return;
    setLoading(false);
    if (!answer.ok) {
      setFailure(answer.failure);
      return;
    }
    setFailure(null);
    const page = answer.value;
    const earlier = from !== null && !restarted ? from.records : [];
    setListing({
      kind: which,
      search: text,
      records: [...earlier, ...page.records],
      snapshot: page.snapshot,
      total: numberText(page.total),
      next_cursor: page.next_cursor ?? null,
    });
  };

  useEffect(() => {
    void load(kind, '', null);
    return () => {
      generation.current += 1;
    };
  }, []);

  return (
    <div class="models-page" data-page="directory">
      <section class="card" id="model-directory">
        <CardHeading text={t('catalog_directory_heading')} />
        <form
          class="actions"
          onSubmit={(event) => {
            event.preventDefault();
            setOpened(null);
            void load(kind, search, null);
          }}
        >
          <select
            id="directory-kind"
            value={kind}
            onChange={(event) => {
              const next = (event.currentTarget as HTMLSelectElement).value as DirectoryKind;
              setKind(next);
              setOpened(null);
              void load(next, search, null);
            }}
          >
            {directoryKinds.map((entry) => (
              <option key={entry} value={entry}>
                {tValue('catalog_kind', entry)}
              </option>
            ))}
          </select>
          <input
            type="search"
            data-field="directory-search"
            maxLength={directorySearchLimit}
            placeholder={t('catalog_directory_search')}
            value={search}
            onInput={(event) => setSearch((event.currentTarget as HTMLInputElement).value.slice(0, directorySearchLimit))}
          />
          <button type="submit" disabled={loading}>
            {t('catalog_directory_find')}
          </button>
        </form>
        {failure !== null ? <FailureView failure={failure} /> : null}
        {listing !== null ? (
          <>
            <p class="muted" data-directory-count>
              {t('catalog_directory_count', { loaded: listing.records.length, total: listing.total })}
            </p>
            <WindowedList
              items={listing.records}
              keyOf={recordKey}
              rowAttributes={recordAttributes}
              row={(entry) => (
                <>
                  <button
                    type="button"
                    class="link-button"
                    data-action="open-record"
                    onClick={() => setOpened({ entry, snapshot: listing.snapshot })}
                  >
                    <span data-supplied>{recordTitle(entry)}</span>
                  </button>{' '}
                  <small class="muted">{originText(entry.origin)}</small>
                </>
              )}
              list={{ class: 'item-list', ...{ 'data-directory-records': '' } }}
            />
            {listing.next_cursor !== null ? (
              <button type="button" data-action="load-more" disabled={loading} onClick={() => void load(listing.kind, listing.search, listing)}>
                {t('catalog_directory_more')}
              </button>
            ) : null}
          </>
        ) : null}
        {loading ? <p>{t('loading')}</p> : null}
      </section>
      {opened !== null ? <RecordDetails entry={opened.entry} snapshot={opened.snapshot} /> : null}
    </div>
  );
}

const recordKey = (entry: MetadataEntry) => `${entry.kind}/${entry.key}`;
const recordAttributes = (entry: MetadataEntry) => ({ 'data-record': entry.key });

function originText(origin: string): string {
  return origin === 'website_cache' ? t('catalog_origin_website') : t('catalog_origin_builtin');
}

// A record by its name; its key, where a name stands for it, waits under Details.
function recordTitle(entry: MetadataEntry): string {
  return metadataName(entry) ?? entry.key;
}

type Lookup = { status: 'loading' } | { status: 'ready'; detail: MetadataDetail } | { status: 'failed'; failure: unknown };

function RecordDetails({ entry, snapshot }: { entry: MetadataEntry; snapshot: MetadataSnapshot | null }) {
  const [related, setRelated] = useState<Record<string, Lookup>>({});
  const [reference, setReference] = useState<Lookup | { status: 'ready'; model: Json } | null>(null);
  const isModel = entry.kind === 'model_metadata';

  useEffect(() => {
    let stopped = false;
    setRelated({});
    setReference(null);
    if (!isModel) return undefined;
    for (const kind of relatedKinds) {
      setRelated((current) => ({ ...current, [kind]: { status: 'loading' } }));
      void getModelMetadata({ kind, key: entry.key, snapshot }).then((answer) => {
        if (stopped) return;
        setRelated((current) => ({
          ...current,
          [kind]: answer.ok ? { status: 'ready', detail: answer.value } : { status: 'failed', failure: answer.failure },
        }));
      });
    }
    void modelReferenceQuery(entry.key).then((answer) => {
      if (stopped) return;
      setReference(answer.ok ? { status: 'ready', model: answer.value.model ?? null } : { status: 'failed', failure: answer.failure });
    });
    return () => {
      stopped = true;
    };
  }, [entry.kind, entry.key]);

  // The record opens below the list: bring it into view, as the user clicked it to read it.
  const card = useRef<HTMLElement>(null);
  useEffect(() => {
    card.current?.scrollIntoView?.({ block: 'start' });
  }, [entry.kind, entry.key]);

  return (
    <section ref={card} class="card" id="directory-record" data-record-kind={entry.kind} data-record-key={entry.key}>
      <div class="card-heading">
        <h2><span data-supplied>{recordTitle(entry)}</span></h2>
      </div>
      <dl class="model-facts">
        <Fact term={t('catalog_record_kind')}>{tValue('catalog_record_kind', entry.kind)}</Fact>
        <Fact term={t('catalog_record_origin')}>{originText(entry.origin)}</Fact>
        <Fact term={t('catalog_record_qualification')}>
          <ValueText prefix="catalog_qualification" value={entry.qualification} />
        </Fact>
      </dl>
      {metadataName(entry) !== null ? <CodeFold code={entry.key} label={t('models_change_resource_id')} /> : null}
      <div data-record-value>
        <KnownFacts value={entry.value} />
      </div>
      {reference !== null ? (
        <div data-reference>
          <h3>{t('catalog_reference_heading')}</h3>
          {reference.status === 'loading' ? <p>{t('loading')}</p> : null}
          {reference.status === 'failed' ? <FailureView failure={reference.failure} /> : null}
          {reference.status === 'ready' && 'model' in reference ? <ReferenceView model={reference.model} /> : null}
        </div>
      ) : null}
      {relatedKinds.map((kind) => {
        const lookup = related[kind];
        if (lookup === undefined) return null;
        return (
          <div key={kind} data-related={kind}>
            <h3>{tValue('catalog_kind', kind)}</h3>
            {lookup.status === 'loading' ? <p>{t('loading')}</p> : null}
            {lookup.status === 'failed' && directoryStale(lookup.failure) ? (
              <p class="advice">{t('catalog_directory_changed')}</p>
            ) : null}
            {lookup.status === 'failed' && !directoryStale(lookup.failure) ? <FailureView failure={lookup.failure} /> : null}
            {lookup.status === 'ready' ? <KnownFacts value={lookup.detail.record.value} /> : null}
          </div>
        );
      })}
    </section>
  );
}
