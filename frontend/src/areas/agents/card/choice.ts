// A choice made in a form over settings the agent holds: it stands only while those settings stay as they
// were when it was made. Once they change (a save, a restore, another program), the form shows the settings
// again rather than an earlier choice that Save would put back.
import { useRef, useState } from 'preact/hooks';

import { writeJson } from '../../../client/json';

export function useChoiceOver<T>(settings: unknown): [T | null, (value: T | null) => void] {
  const basis = writeJson(settings ?? null);
  const choice = useRef<{ value: T; basis: string } | null>(null);
  const [, redraw] = useState(0);
  // Dropped, not only hidden, so that settings changing back later do not bring the old choice back.
  if (choice.current !== null && choice.current.basis !== basis) choice.current = null;
  const choose = (value: T | null) => {
    choice.current = value === null ? null : { value, basis };
    redraw((count) => count + 1);
  };
  return [choice.current?.value ?? null, choose];
}
