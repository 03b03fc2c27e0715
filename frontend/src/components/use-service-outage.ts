// The service's health as the page last judged it, drawn again at each change.
import { useEffect, useState } from 'preact/hooks';

import { type ServiceOutage, currentOutage, onServiceHealth } from '../client/service-health';

export function useServiceOutage(): ServiceOutage | null {
  const [outage, setOutage] = useState(currentOutage);
  useEffect(() => onServiceHealth((health) => setOutage(health.outage)), []);
  return outage;
}
