import { expect, test } from 'vitest';

import '../../messages/trial';
import { messageTables } from '../../texts';

// Every reason the service gives for a model that cannot be used now is told in words in both languages,
// never as the service's code.
test.each([
  'invalid_model_id',
  'source_not_ready',
  'model_not_eligible',
  'catalog_mismatch',
  'credential_unavailable',
  'runtime_unavailable',
  'capability_unavailable',
  'invalid_configuration',
])('a model unusable for %s is told why in words', (reason) => {
  for (const language of ['en', 'zh'] as const) expect(messageTables[language]).toHaveProperty(`trial_reason_${reason}`);
});
