// The worker the early script starts (see format-warm.ts): it makes the formats in the locale its address
// names, then ends.
import { warmFormats } from './format-warm';

try {
  warmFormats(new URL(self.location.href).searchParams.get('locale') ?? 'en');
} finally {
  self.close();
}
