// The models area's sources page.
import type { AreaProps } from '../area-props';

export function SourcesPage(_props: AreaProps) {
  return null;
}
