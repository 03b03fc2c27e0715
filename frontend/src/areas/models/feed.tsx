// The models area's feed page: the status of the model feed with its disclosure notice, a retrieval now,
// the automatic-retrieval setting, the removal of the local copy (previewed page by page, applied after the
// page's own confirm step), and the new models the feed features.
import { useEffect, useState } from 'preact/hooks';

import { numberText } from '../../client/json';
import {
  type Announcement,
  type FeedImpact,
  type FeedRemovalPreview,
  type FeedStatus,
  type ModelAvailability,
  modelAvailability,
  modelFeedRefresh,
  modelFeedRemoveApply,
  modelFeedRemovePreview,
  modelFeedSettingsApply,
  modelFeedStatus,
} from '../../client/models-catalog';
import { CardHeading, Fact, FailureView, yesNo } from '../../components/common';
import { currentLanguage, t, tValue } from '../../texts';
import { formatDate, formatDateTime, formatList } from '../../format';
import type { AreaProps } from '../area-props';
import {
  type RemovalReview,
  addRemovalPage,
  attemptOutcome,
  discardReason,
  newModels,
  removalOffered,
} from './catalog-rules';
import { PageConfirm } from '../../components/page-confirm';
import { WindowedList } from '../../components/windowed-list';

type Loaded<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

const impactKey = (impact: FeedImpact) => `${impact.source_id}/${impact.binding_id}`;

export function FeedPage(_props: AreaProps) {
  const [status, setStatus] = useState<Loaded<FeedStatus>>({ status: 'loading' });
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);

  const load = async () => {
    const answer = await modelFeedStatus();
    setStatus(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };

  useEffect(() => {
    void load();
  }, []);

  // A change answers the feed's new status.
  const change = async (send: () => ReturnType<typeof modelFeedStatus>) => {
    setBusy(true);
    const answer = await send();
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    if (answer.ok) setStatus({ status: 'ready', value: answer.value });
  };

  const feed = status.status === 'ready' ? status.value : null;
  return (
    <div class="models-page" data-page="feed">
      <section class="card" id="model-feed" data-status={status.status}>
        <CardHeading text={t('catalog_feed_heading')}>
          <button type="button" data-action="feed-refresh" disabled={busy || feed === null} onClick={() => void change(modelFeedRefresh)}>
            {t('catalog_feed_refresh')}
          </button>
        </CardHeading>
        {status.status === 'loading' ? <p>{t('loading')}</p> : null}
        {status.status === 'failed' ? <FailureView failure={status.failure} /> : null}
        {feed !== null && !feed.disclosure_acknowledged ? (
          <div class="advice" data-disclosure>
            <p data-supplied>{feed.disclosure}</p>
            <PageConfirm
              name="acknowledge-disclosure"
              label={t('catalog_feed_acknowledge')}
              question={t('catalog_feed_acknowledge_question')}
              disabled={busy}
              confirm={() => change(() => modelFeedSettingsApply({ retrieval_enabled: null, acknowledge_disclosure: true }))}
            />
          </div>
        ) : null}
        {feed !== null ? <FeedFacts feed={feed} /> : null}
        {failure !== null ? <FailureView failure={failure} change /> : null}
        {feed !== null ? (
          <div class="actions">
            <PageConfirm
              name="feed-retrieval"
              label={feed.retrieval_enabled ? t('catalog_feed_turn_off') : t('catalog_feed_turn_on')}
              question={feed.retrieval_enabled ? t('catalog_feed_turn_off_question') : t('catalog_feed_turn_on_question')}
              disabled={busy}
              confirm={() =>
                change(() => modelFeedSettingsApply({ retrieval_enabled: !feed.retrieval_enabled, acknowledge_disclosure: null }))
              }
            />
          </div>
        ) : null}
      </section>
      {feed !== null ? (
        <FeedRemoval recovery={feed.recovery_available} onRemoved={(next) => setStatus({ status: 'ready', value: next })} />
      ) : null}
      <NewModels />
    </div>
  );
}

function FeedFacts({ feed }: { feed: FeedStatus }) {
  const attempt = feed.last_attempt;
  const verification = feed.verification;
  return (
    <dl>
      <Fact term={t('catalog_feed_retrieval')} name="feed-retrieval">
        {feed.retrieval_enabled ? t('catalog_feed_retrieval_on') : t('catalog_feed_retrieval_off')}
      </Fact>
      <Fact term={t('catalog_feed_data_revision')}>{numberText(feed.selected.data_revision)}</Fact>
      {feed.held !== null ? (
        <Fact term={t('catalog_feed_held')} name="feed-held">
          {t('catalog_feed_held_text', { sequence: numberText(feed.held.sequence), issued: formatDateTime(feed.held.issued_at) })}
        </Fact>
      ) : (
        <Fact term={t('catalog_feed_held')}>{t('none')}</Fact>
      )}
      {attempt !== null ? (
        <Fact term={t('catalog_feed_last_attempt')} name="feed-attempt">
          {`${formatDateTime(attempt.at)} · ${tValue('catalog_attempt', attemptOutcome(attempt.result) === 'incomplete' ? 'incomplete' : attempt.result)}`}
        </Fact>
      ) : null}
      <Fact term={t('catalog_feed_verification')} name="feed-verification">
        {verification.kind === 'discarded'
          ? tValue('catalog_discarded', discardReason(verification.reason))
          : tValue('catalog_verification', verification.kind)}
      </Fact>
      <Fact term={t('catalog_feed_counts')}>
        {t('catalog_feed_counts_text', {
          records: numberText(feed.counts.descriptive_records),
          qualified: numberText(feed.counts.qualified_models),
          restricted: numberText(feed.counts.restricted_models),
        })}
      </Fact>
      <Fact term={t('catalog_feed_disclosure_acknowledged')}>{yesNo(feed.disclosure_acknowledged)}</Fact>
    </dl>
  );
}

// A model default the removal changes, in words: a field the model defaults name, a price by its kind, and
// anything newer than the page as "other information" (its name stays in the tooltip).
export function changedFieldText(field: string): string {
  const [group, kind] = field.split(':');
  if (group === 'prices') {
    const price = tValue('catalog_removal_price', kind);
    return price === String(kind) ? t('catalog_removal_price_other') : price;
  }
  const named = tValue('models_default_field', field);
  return named === field ? t('catalog_removal_other_field') : named;
}

function FeedRemoval({ recovery, onRemoved }: { recovery: boolean; onRemoved: (status: FeedStatus) => void }) {
  const [review, setReview] = useState<RemovalReview | null>(null);
  const [failure, setFailure] = useState<unknown>(null);
  const [busy, setBusy] = useState(false);
  const [disableRetrieval, setDisableRetrieval] = useState(true);

  const page = async (cursor: string | null) => {
    setBusy(true);
    const answer = await modelFeedRemovePreview(cursor);
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    if (answer.ok) setReview((current) => addRemovalPage(cursor === null ? null : current, answer.value));
  };

  const apply = async (digest: string) => {
    setBusy(true);
    const answer = await modelFeedRemoveApply({ accepted_digest: digest, also_disable_retrieval: disableRetrieval });
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    if (answer.ok) {
      setReview(null);
      onRemoved(answer.value);
    }
  };

  const last: FeedRemovalPreview | undefined = review?.pages[review.pages.length - 1];
  return (
    <section class="card" id="feed-removal">
      <CardHeading text={t('catalog_removal_heading')} />
      {recovery ? <p class="advice">{t('catalog_removal_recovery')}</p> : null}
      {review === null ? (
        <button type="button" data-action="removal-preview" disabled={busy} onClick={() => void page(null)}>
          {t('catalog_removal_review')}
        </button>
      ) : null}
      {review?.restarted ? <p class="advice" data-removal-restarted>{t('catalog_removal_restarted')}</p> : null}
      {review !== null && last !== undefined ? (
        <>
          <p data-removal-total>
            {t('catalog_removal_total', {
              total: numberText(last.total),
              published: numberText(last.published_revision_count),
            })}
          </p>
          <WindowedList
            items={review.pages.flatMap((held) => held.impact)}
            keyOf={impactKey}
            row={(impact) => (
              <>
                <span data-supplied>{`${impact.model_display_name} · ${impact.source_name}`}</span>{' '}
                <small class="muted">
                  {t('catalog_removal_changes', { fields: formatList(Object.keys(impact.changes).map(changedFieldText)) })}
                </small>
              </>
            )}
            list={{ class: 'item-list' }}
          />
          {last.next_cursor !== null ? (
            <button type="button" data-action="removal-next" disabled={busy} onClick={() => void page(last.next_cursor)}>
              {t('catalog_removal_next')}
            </button>
          ) : null}
          {removalOffered(review) ? (
            <div class="actions">
              <label>
                <input
                  type="checkbox"
                  data-field="removal-disable"
                  checked={disableRetrieval}
                  onChange={(event) => setDisableRetrieval((event.currentTarget as HTMLInputElement).checked)}
                />{' '}
                {t('catalog_removal_disable')}
              </label>
              <PageConfirm
                name="removal-apply"
                label={t('catalog_removal_apply')}
                question={t('catalog_removal_question')}
                confirmLabel={t('catalog_removal_confirm')}
                destructive
                disabled={busy}
                confirm={() => apply(last.digest)}
              />
              <button type="button" onClick={() => setReview(null)}>
                {t('cancel')}
              </button>
            </div>
          ) : null}
        </>
      ) : null}
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}

function NewModels() {
  const [view, setView] = useState<Loaded<ModelAvailability>>({ status: 'loading' });
  useEffect(() => {
    void modelAvailability().then((answer) =>
      setView(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure }),
    );
  }, []);
  const names = new Map<string, string>();
  if (view.status === 'ready') {
    for (const model of (view.value.models ?? []) as { model_configuration_id?: string; display_name?: string }[]) {
      if (model.model_configuration_id && model.display_name) names.set(model.model_configuration_id, model.display_name);
    }
  }
  const announcements: Announcement[] = view.status === 'ready' ? newModels(view.value.featured) : [];
  const language = currentLanguage();
  return (
    <section class="card" id="new-models" data-status={view.status}>
      <CardHeading text={t('catalog_new_models_heading')} />
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && announcements.length === 0 ? <p class="muted">{t('catalog_new_models_empty')}</p> : null}
      <ul class="item-list">
        {announcements.map((announcement) => {
          const headline = announcement.headline?.[language] ?? '';
          const id = announcement.model_configuration_id ?? '';
          return (
            <li key={announcement.id} data-announcement={announcement.id}>
              <strong data-supplied>{headline !== '' ? headline : (names.get(id) ?? id)}</strong>{' '}
              <small class="muted">
                {announcement.kind === 'model_update' ? t('catalog_announcement_update') : t('catalog_announcement_new')}
                {announcement.included_on ? ` · ${formatDate(announcement.included_on)}` : ''}
              </small>
              {announcement.kind === 'model_update' && announcement.note?.[language] ? (
                <p data-supplied>{announcement.note[language]}</p>
              ) : null}
            </li>
          );
        })}
      </ul>
    </section>
  );
}
