// The recorded activity on the home page: the most recent sessions, and the week's usage with its
// estimated cost. Both come from the daemon's observation reads, whose records the page shows as sent.
import { Fragment } from 'preact';

import type { ObservationData } from '../../client/home';
import { type Json, isNumeric, numberText } from '../../client/json';
import { CardHeading, FailureView } from '../../components/common';
import { navigate } from '../../router';
import { t, tValue } from '../../texts';
import type { ReadView } from '../agents/use-read';

export interface SessionLine {
  id: string;
  title: string;
  detail: string;
}

function text(value: Json | undefined): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// One line per listed session: its title when it has one, else its id, and what it was used with.
export function sessionLines(data: ObservationData | null | undefined): SessionLine[] {
  const items = data && Array.isArray(data['items']) ? data['items'] : data && Array.isArray(data['sessions']) ? data['sessions'] : [];
  const lines: SessionLine[] = [];
  for (const item of items) {
    if (item === null || typeof item !== 'object' || Array.isArray(item)) continue;
    const record = item as Record<string, Json>;
    const id = text(record['session_id']) ?? text(record['id']);
    if (id === null) continue;
    const title = text(record['title']) ?? text(record['summary']) ?? id;
    const detail = [text(record['agent_id']), text(record['plan_id']), text(record['native_model'])]
      .filter((part): part is string => part !== null)
      .join(' · ');
    lines.push({ id, title, detail });
  }
  return lines;
}

// The figures of the value read: its plain members (numbers, texts, booleans) in the daemon's order,
// with the members of a nested record named after it.
export function valueFigures(data: Json | undefined, prefix = ''): [string, string][] {
  if (data === null || typeof data !== 'object' || Array.isArray(data) || isNumeric(data)) return [];
  const figures: [string, string][] = [];
  for (const [name, value] of Object.entries(data)) {
    const key = prefix === '' ? name : `${prefix}.${name}`;
    if (isNumeric(value)) figures.push([key, numberText(value)]);
    else if (typeof value === 'string' || typeof value === 'boolean') figures.push([key, String(value)]);
    else if (value !== null && typeof value === 'object' && !Array.isArray(value) && prefix === '') {
      figures.push(...valueFigures(value, key));
    }
  }
  return figures;
}

// The home page asks for this many sessions and shows no more than that.
export const recentShown = 5;

export function RecentSessions({ view }: { view: ReadView<ObservationData> }) {
  const lines = view.status === 'ready' ? sessionLines(view.value).slice(0, recentShown) : [];
  return (
    <section id="recent-sessions" class="card" data-status={view.status}>
      <CardHeading text={t('home_sessions_heading')}>
        <button type="button" onClick={() => navigate('/sessions')}>
          {t('home_sessions_all')}
        </button>
      </CardHeading>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && lines.length === 0 ? <p class="muted">{t('home_sessions_empty')}</p> : null}
      {lines.length > 0 ? (
        <ul class="session-lines">
          {lines.map((line) => (
            <li key={line.id} data-session={line.id}>
              <button type="button" class="link-button" onClick={() => navigate(`/sessions/${encodeURIComponent(line.id)}`)}>
                <span data-supplied>{line.title}</span>
              </button>
              {line.detail !== '' ? (
                <>
                  {' '}
                  <small class="muted" data-supplied>
                    {line.detail}
                  </small>
                </>
              ) : null}
            </li>
          ))}
        </ul>
      ) : null}
    </section>
  );
}

export function WeekUsage({ view }: { view: ReadView<ObservationData> }) {
  const figures = view.status === 'ready' ? valueFigures(view.value) : [];
  return (
    <section id="home-usage" class="card" data-status={view.status}>
      <CardHeading text={t('home_usage_heading')} />
      <p class="muted">{t('home_usage_note')}</p>
      {view.status === 'loading' ? <p>{t('loading')}</p> : null}
      {view.status === 'failed' ? <FailureView failure={view.failure} /> : null}
      {view.status === 'ready' && figures.length === 0 ? <p class="muted">{t('home_usage_empty')}</p> : null}
      {figures.length > 0 ? (
        <dl>
          {figures.map(([name, value]) => (
            <Fragment key={name}>
              <dt data-supplied>{tValue('home_value', name)}</dt>
              <dd data-fact={name} data-supplied>
                {value}
              </dd>
            </Fragment>
          ))}
        </dl>
      ) : null}
    </section>
  );
}
