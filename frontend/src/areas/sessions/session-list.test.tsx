// @vitest-environment happy-dom
import { render } from 'preact';
import { expect, test } from 'vitest';

import { SessionRows } from './session-list';
import type { SessionRow } from './sessions-rules';

// The list must stay quick to draw at 200 rows (the goal is under 100 ms in the window); the time measured
// here is printed for the record, and the bound leaves room for a loaded test machine.
test('200 session rows are drawn as text, quickly', () => {
  const rows: SessionRow[] = Array.from({ length: 200 }, (_, index) => ({
    id: `session-${index}`,
    title: index === 0 ? '<img src=x onerror=alert(1)>' : `Session ${index}`,
    agent: 'codex',
    model: 'model-a',
    outcome: 'completed',
    when: 1_700_000_000_000 + index,
  }));
  // A first drawing warms the modules up; the second, into a fresh element, is the one measured.
  const warm = document.createElement('div');
  render(<SessionRows rows={rows} />, warm);
  render(null, warm);
  const host = document.createElement('div');
  document.body.append(host);
  const started = performance.now();
  render(<SessionRows rows={rows} />, host);
  const elapsed = performance.now() - started;
  console.info(`drew 200 session rows in ${elapsed.toFixed(1)} ms`);
  expect(host.querySelectorAll('li')).toHaveLength(200);
  expect(host.querySelector('img')).toBeNull();
  expect(host.querySelector('li strong')?.textContent).toBe('<img src=x onerror=alert(1)>');
  expect(elapsed).toBeLessThan(1000);
  render(null, host);
  host.remove();
});
