// A value the program sent, shown through the page's text for it; a value the page has no text for is
// shown as sent and marked as supplied.
import { messageTables } from '../../texts';
import { currentLanguage, tValue } from '../../texts';

export function hasText(prefix: string, value: unknown): boolean {
  return Object.hasOwn(messageTables[currentLanguage()], `${prefix}_${String(value)}`);
}

export function Known({ prefix, value, name }: { prefix: string; value: unknown; name?: string }) {
  return (
    <span data-value={name} data-supplied={hasText(prefix, value) ? undefined : ''}>
      {tValue(prefix, value)}
    </span>
  );
}
