// Waits until `check` passes, for the page's work that a test has set going. That work answers at once here,
// but a busy machine may be slow to get round to it: the wait is long, and ends as soon as the check passes.
import { vi } from 'vitest';

export function eventually<T>(check: () => T | Promise<T>): Promise<T> {
  return vi.waitFor(check, { timeout: 30_000 });
}
