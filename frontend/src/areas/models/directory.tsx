// The models area's directory page.
import type { AreaProps } from '../area-props';

export function DirectoryPage(_props: AreaProps) {
  return null;
}
