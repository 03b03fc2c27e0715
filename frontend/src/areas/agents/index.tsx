// The agents area.
import { t } from '../../texts';
import type { AreaProps } from '../area-props';

export function AgentsArea(_props: AreaProps) {
  return (
    <div class="area" data-area="agents">
      <h1>{t('agents_heading')}</h1>
    </div>
  );
}
