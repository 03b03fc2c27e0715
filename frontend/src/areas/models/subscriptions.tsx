// The models area's subscriptions page.
import type { AreaProps } from '../area-props';

export function SubscriptionsPage(_props: AreaProps) {
  return null;
}
