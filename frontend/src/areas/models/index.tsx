// The models area.
import { t } from '../../texts';
import type { AreaProps } from '../area-props';

export function ModelsArea(_props: AreaProps) {
  return (
    <div class="area" data-area="models">
      <h1>{t('models_heading')}</h1>
    </div>
  );
}
