// The models area's feed page.
import type { AreaProps } from '../area-props';

export function FeedPage(_props: AreaProps) {
  return null;
}
