// A value the program sent, shown through the page's text for it; a value the page has no text for is
// shown as sent and marked as supplied.
import { messageTables } from '../../texts';
import { currentLanguage, tValue } from '../../texts';

export function hasText(prefix: string, value: unknown): boolean {
  return Object.hasOwn(messageTables[currentLanguage()], `${prefix}_${String(value)}`);
}

// `supplied` marks a value whose text is a product's own name, kept as written in every language.
export function Known({ prefix, value, name, supplied }: { prefix: string; value: unknown; name?: string; supplied?: boolean }) {
  return (
    <span data-value={name} data-supplied={supplied || !hasText(prefix, value) ? '' : undefined}>
      {tValue(prefix, value)}
    </span>
  );
}
