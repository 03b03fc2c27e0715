// The collapsed "Details" under a view: the members of a record the page has no view for (a newer daemon may
// send more than the page knows), and the ids support asks for. Labels are made readable from the member
// names and values go through the page's formats, so even this fold shows no JSON, no null and no epoch number.
import type { ComponentChildren } from 'preact';

import { LosslessNumber, numberText } from '../client/json';
import { absent, formatBytes, formatDateTime, formatNumber } from '../format';
import { t, tValue } from '../texts';

const shownEntries = 200;

type Entry = readonly [label: string, value: unknown];

function isRecord(value: unknown): value is Record<string, unknown> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber);
}

// A JSON object's members; null for anything else. Views read the daemon's records through this and `textOf`.
export function recordOf(value: unknown): Record<string, unknown> | null {
  return isRecord(value) ? value : null;
}

// A non-empty text; null for anything else.
export function textOf(value: unknown): string | null {
  return typeof value === 'string' && value !== '' ? value : null;
}

// "max_output_tokens" / "maxOutputTokens" as "Max output tokens".
export function readableLabel(name: string): string {
  const words = name
    .replace(/([a-z0-9])([A-Z])/g, '$1 $2')
    .split(/[_\-\s.]+/)
    .filter((word) => word !== '')
    .map((word) => word.toLowerCase());
  const text = words.join(' ');
  return text === '' ? name : text.charAt(0).toUpperCase() + text.slice(1);
}

// One value as text, read by what its member's name says it holds.
export function detailText(name: string, value: unknown): string {
  if (value === null || value === undefined || value === '') return absent;
  if (typeof value === 'boolean') return value ? t('yes') : t('no');
  if (/(_at|_at_ms|_time)$/.test(name)) {
    const time = formatDateTime(value);
    if (time !== absent) return time;
  }
  if (/_bytes$/.test(name)) return formatBytes(value);
  // Sizes and counts read as the page writes numbers elsewhere ("200,000"); other numbers (revisions,
  // ports) keep their digits.
  if (/(tokens|window|count)$/.test(name) && formatNumber(value) !== absent) return formatNumber(value);
  if (typeof value === 'number' || value instanceof LosslessNumber) return numberText(value);
  if (typeof value === 'string') return tValue('views_value', value);
  return String(value);
}

function DetailValue({ name, value }: { name: string; value: unknown }): ComponentChildren {
  if (isRecord(value)) return <DetailList entries={Object.entries(value)} />;
  if (Array.isArray(value)) {
    if (value.length === 0) return absent;
    if (value.every((item) => !isRecord(item) && !Array.isArray(item))) {
      return <span data-supplied>{value.map((item) => detailText(name, item)).join(', ')}</span>;
    }
    return (
      <ol class="details-items">
        {value.slice(0, shownEntries).map((item, index) => (
          <li key={index}>
            <DetailValue name={name} value={item} />
          </li>
        ))}
        {value.length > shownEntries ? <li>{t('views_list_more', { count: value.length - shownEntries })}</li> : null}
      </ol>
    );
  }
  return <span data-supplied>{detailText(name, value)}</span>;
}

function DetailList({ entries }: { entries: readonly (readonly [string, unknown])[] }) {
  return (
    <dl class="details-list">
      {entries.slice(0, shownEntries).map(([name, value]) => (
        <div key={name} class="details-entry">
          <dt>{readableLabel(name)}</dt>
          <dd>
            <DetailValue name={name} value={value} />
          </dd>
        </div>
      ))}
    </dl>
  );
}

// The fold: first the labelled `lines` (ids for support, already labelled in the page's language), then the
// members of `record` not named in `known`. Nothing at all when there is nothing to show. Closed unless
// `open` (a record the page has no view for at all is worth showing at once).
export function DetailsFold(props: { record?: unknown; known?: readonly string[]; lines?: readonly Entry[]; open?: boolean }) {
  const { record, known = [], lines = [], open = false } = props;
  const unknown = isRecord(record) ? Object.entries(record).filter(([name]) => !known.includes(name)) : [];
  const shownLines = lines.filter(([, value]) => value !== undefined && value !== null && value !== '');
  if (shownLines.length === 0 && unknown.length === 0) return null;
  return (
    <details class="details-fold" data-details open={open}>
      <summary>{t('views_details')}</summary>
      {shownLines.length > 0 ? (
        <dl class="details-list">
          {shownLines.map(([label, value]) => (
            <div key={label} class="details-entry">
              <dt>{label}</dt>
              <dd>
                <DetailValue name="" value={value} />
              </dd>
            </div>
          ))}
        </dl>
      ) : null}
      {unknown.length > 0 ? <DetailList entries={unknown} /> : null}
    </details>
  );
}
