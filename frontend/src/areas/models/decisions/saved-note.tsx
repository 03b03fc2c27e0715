// What a save on the page came to: saved, with the state the service reported for the change.
import type { ApplyResult } from '../../../client/models-catalog';
import { t, tValue } from '../../../texts';

export function SavedNote({ result }: { result: ApplyResult | null }) {
  if (result === null) return null;
  return (
    <p class="saved" data-saved={result.state}>
      {t('catalog_saved')} <small class="muted">{tValue('catalog_apply_state', result.state)}</small>
    </p>
  );
}

