// The routing area.
import { t } from '../../texts';
import type { AreaProps } from '../area-props';

export function RoutingArea(_props: AreaProps) {
  return (
    <div class="area" data-area="routing">
      <h1>{t('routing_heading')}</h1>
    </div>
  );
}
