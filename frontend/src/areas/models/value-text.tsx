// A value the daemon sent, shown by the page's own text for it; a value the page has no text for is shown
// as sent, marked as the daemon's own.
import { currentLanguage, messageTables } from '../../texts';

export function ValueText({ prefix, value }: { prefix: string; value: string }) {
  const table = messageTables[currentLanguage()] as Record<string, string>;
  const key = `${prefix}_${value}`;
  return Object.hasOwn(table, key) ? <>{table[key]}</> : <span data-supplied>{value}</span>;
}
