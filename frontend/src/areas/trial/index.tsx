// The trial area.
import { t } from '../../texts';
import type { AreaProps } from '../area-props';

export function TrialArea(_props: AreaProps) {
  return (
    <div class="area" data-area="trial">
      <h1>{t('trial_heading')}</h1>
    </div>
  );
}
