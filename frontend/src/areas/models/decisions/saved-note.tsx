// What a save on the page came to, in a sentence that follows the state the service reported for the change;
// a state the page does not know reads as a change being applied.
import type { ApplyResult } from '../../../client/models-catalog';
import { t } from '../../../texts';

const savedSentences = {
  accepted: 'catalog_saved_accepted',
  running: 'catalog_saved_running',
  succeeded: 'catalog_saved_succeeded',
  failed: 'catalog_saved_failed',
} as const;

export function SavedNote({ result }: { result: ApplyResult | null }) {
  if (result === null) return null;
  const key = Object.hasOwn(savedSentences, result.state)
    ? savedSentences[result.state as keyof typeof savedSentences]
    : savedSentences.running;
  return (
    <p class="saved" data-saved={result.state}>
      {t(key)}
    </p>
  );
}
