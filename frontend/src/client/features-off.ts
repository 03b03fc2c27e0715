// The features the local service said it has not turned on, as it said so when it refused a change of
// theirs: the page then says so next to the button that opens the feature's form, before anything is typed
// again. Kept while the page lives; a service started again may have the feature on, and a refusal says so
// once more if not.
import { useEffect, useState } from 'preact/hooks';

import { failureMessage } from '../failure-messages';
import { failureCode } from './failure';

export type Feature = 'key_budgets' | 'prices' | 'model_defaults';

const off = new Set<Feature>();
const listeners = new Set<() => void>();

// Notes `feature` as off when `failure` is the service's refusal of a feature not turned on.
export function noteFeatureRefusal(feature: Feature, failure: unknown): void {
  // The code as the page reads it, the service's own or one the desktop passed on.
  const code = failureCode(failure) ?? failureMessage(failure, true).code;
  if (code !== 'FEATURE_NOT_ENABLED' || off.has(feature)) return;
  off.add(feature);
  for (const listener of listeners) listener();
}

export function featureOff(feature: Feature): boolean {
  return off.has(feature);
}

export function useFeatureOff(feature: Feature): boolean {
  const [known, setKnown] = useState(() => off.has(feature));
  useEffect(() => {
    const follow = () => setKnown(off.has(feature));
    listeners.add(follow);
    follow();
    return () => {
      listeners.delete(follow);
    };
  }, [feature]);
  return known;
}

// Forgets every feature noted; for tests.
export function resetFeaturesOffForTesting(): void {
  off.clear();
  for (const listener of listeners) listener();
}
