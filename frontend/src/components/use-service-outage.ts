// The service's health as the page last judged it, drawn again at each change.
import { useEffect, useState } from 'preact/hooks';

import { onSentChanges, sentChangeUnderWay } from '../client/in-flight';
import { type ServiceOutage, currentOutage, currentSlow, onServiceHealth, onServiceSlow } from '../client/service-health';

export function useServiceOutage(): ServiceOutage | null {
  const [outage, setOutage] = useState(currentOutage);
  useEffect(() => onServiceHealth((health) => setOutage(health.outage)), []);
  return outage;
}

// Whether a change the user confirmed still waits for the service's answer: another Save waits for it too.
export function useSentChangeWaiting(): boolean {
  const [waiting, setWaiting] = useState(sentChangeUnderWay);
  useEffect(() => onSentChanges(() => setWaiting(sentChangeUnderWay())), []);
  return waiting;
}

// Whether the service is slow to answer the shell's read now.
export function useServiceSlow(): boolean {
  const [slow, setSlow] = useState(currentSlow);
  useEffect(() => onServiceSlow(() => setSlow(currentSlow())), []);
  return slow;
}

// Whether the service answered again since `failure`, a failure for want of it, came: a line that says
// so is then out of date. False for any other failure.
export function useServiceBackSince(failure: unknown, outage: ServiceOutage | null): boolean {
  const [back, setBack] = useState<{ failure: unknown } | null>(null);
  useEffect(() => {
    if (outage === null) return undefined;
    return onServiceHealth((health) => {
      if (health.outage === null) setBack({ failure });
    });
  }, [failure, outage]);
  return back !== null && back.failure === failure;
}
