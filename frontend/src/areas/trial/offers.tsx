// What the daemon offers for a first try: the candidates the set-up would use, the ones it cannot use
// and why, and the newly announced models (the first six), each in the page's language.
import type { ModelAvailability, TrialSetupSnapshot } from '../../client/trial';
import { CardHeading, FailureView } from '../../components/common';
import { SuppliedLink } from '../../components/supplied-link';
import { currentLanguage, t } from '../../texts';
import { formatDate } from '../../format';
import { Known } from '../agents/known';
import type { ReadView } from '../agents/use-read';

export const announcementsShown = 6;

export function localized(text: { en?: string; zh?: string } | undefined): string {
  if (!text) return '';
  const language = currentLanguage();
  return text[language] ?? text.en ?? text.zh ?? '';
}

export function TrialOffers(props: { setup: ReadView<TrialSetupSnapshot>; availability: ReadView<ModelAvailability> }) {
  const { setup, availability } = props;
  const options = setup.status === 'ready' ? setup.value.options ?? null : null;
  const candidates = options?.candidates ?? [];
  const unavailable = options?.unavailable_candidates ?? [];
  const featured = availability.status === 'ready' ? (availability.value.featured ?? []).slice(0, announcementsShown) : [];
  return (
    <section id="trial-offers" class="card" data-status={setup.status}>
      <CardHeading text={t('trial_offers_heading')} />
      {setup.status === 'loading' ? <p>{t('loading')}</p> : null}
      {setup.status === 'failed' ? <FailureView failure={setup.failure} /> : null}
      {setup.status === 'ready' && candidates.length === 0 && unavailable.length === 0 ? (
        <p class="muted">{t('trial_offers_empty')}</p>
      ) : null}
      {candidates.length > 0 ? (
        <ul id="trial-candidates">
          {candidates.map((candidate) => (
            <li key={candidate.binding_id} data-candidate={candidate.binding_id} data-routable={candidate.routable ? 'true' : 'false'}>
              <span data-supplied>{candidate.display_name ?? candidate.binding_id}</span>
              {candidate.billing_class ? (
                <>
                  {' · '}
                  <Known prefix="trial_billing" value={candidate.billing_class} />
                </>
              ) : null}
              {candidate.routable === false ? <span class="muted"> {t('trial_not_routable')}</span> : null}
            </li>
          ))}
        </ul>
      ) : null}
      {unavailable.length > 0 ? (
        <>
          <h3>{t('trial_unavailable_heading')}</h3>
          <ul id="trial-unavailable">
            {unavailable.map((candidate) => (
              <li key={candidate.binding_id}>
                <span data-supplied>{candidate.display_name ?? candidate.binding_id}</span>
                {': '}
                <Known prefix="trial_reason" value={candidate.reason ?? ''} />
              </li>
            ))}
          </ul>
        </>
      ) : null}
      {options?.suggested_alias ? (
        <p>
          {t('trial_suggested_alias')}: <span data-supplied>{t('quoted', { text: options.suggested_alias })}</span>
        </p>
      ) : null}
      <h3>{t('trial_new_models_heading')}</h3>
      {availability.status === 'failed' ? <FailureView failure={availability.failure} /> : null}
      {availability.status === 'ready' && featured.length === 0 ? <p class="muted">{t('trial_new_models_empty')}</p> : null}
      {featured.length > 0 ? (
        <ul id="trial-new-models">
          {featured.map((announcement) => (
            <li key={announcement.id} data-announcement={announcement.id}>
              <strong data-supplied>{localized(announcement.headline)}</strong>
              {announcement.included_on ? (
                <small class="muted">
                  {' '}
                  {formatDate(announcement.included_on)}
                </small>
              ) : null}
              {announcement.note ? <p data-supplied>{localized(announcement.note)}</p> : null}
              {(announcement.links ?? []).map((link) => (
                <div key={link}>
                  <SuppliedLink url={link} />
                </div>
              ))}
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}
