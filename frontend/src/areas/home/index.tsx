// Home: the service's state first; the set-up checklist, recent sessions, usage and the agents' summaries
// join it.
import type { AreaProps } from '../area-props';
import { ServiceSection } from '../service';

export function HomeArea({ snapshot }: AreaProps) {
  return (
    <div class="area" data-area="home">
      <ServiceSection snapshot={snapshot} />
    </div>
  );
}
