// The models area's decision services page.
import type { AreaProps } from '../area-props';

export function DecisionsPage(_props: AreaProps) {
  return null;
}
