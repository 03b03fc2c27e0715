// The sessions area.
import { t } from '../../texts';
import type { AreaProps } from '../area-props';

export function SessionsArea(_props: AreaProps) {
  return (
    <div class="area" data-area="sessions">
      <h1>{t('sessions_heading')}</h1>
    </div>
  );
}
