// The models area's scan page.
import type { AreaProps } from '../area-props';

export function ScanPage(_props: AreaProps) {
  return null;
}
