// What the shell hands every area: the desktop snapshot it keeps fresh, shared so that no area reads it
// on its own.
import type { SnapshotState } from './service';

export interface AreaProps {
  snapshot: SnapshotState;
}
