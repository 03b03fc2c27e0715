// Any JSON the daemon answered, shown as nested lists of text. Used for the records whose shape the daemon
// owns and the desktop passes on without reading; every value is shown exactly as sent.
import type { Json } from '../client/json';
import { LosslessNumber, numberText } from '../client/json';

const shownEntries = 200;

function isRecord(value: unknown): value is Record<string, Json> {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber);
}

export function RecordView({ value, depth = 0 }: { value: Json | undefined; depth?: number }) {
  if (Array.isArray(value)) {
    if (value.length === 0) return <span data-supplied>[]</span>;
    return (
      <ol class="record-list">
        {value.slice(0, shownEntries).map((item, index) => (
          <li key={index}>
            <RecordView value={item} depth={depth + 1} />
          </li>
        ))}
        {value.length > shownEntries ? <li data-supplied>… {value.length - shownEntries}</li> : null}
      </ol>
    );
  }
  if (isRecord(value)) {
    const entries = Object.entries(value);
    if (entries.length === 0) return <span data-supplied>{'{}'}</span>;
    return (
      <dl class="record" data-depth={depth}>
        {entries.slice(0, shownEntries).map(([key, item]) => (
          <div key={key} class="record-entry">
            <dt data-supplied>{key}</dt>
            <dd>
              <RecordView value={item} depth={depth + 1} />
            </dd>
          </div>
        ))}
      </dl>
    );
  }
  if (value === null || value === undefined) return <span data-supplied>null</span>;
  if (value instanceof LosslessNumber || typeof value === 'number') return <span data-supplied>{numberText(value)}</span>;
  return <span data-supplied>{String(value)}</span>;
}
