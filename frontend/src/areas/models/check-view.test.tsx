// @vitest-environment happy-dom
import { render } from 'preact';
import { afterEach, expect, test } from 'vitest';

import type { NetworkCheckEvidence } from '../../client/models';
import { NetworkEvidence } from './check-view';

afterEach(() => render(null, document.body));

// The route of a check says each thing once: a setting the route already says, and a reason that only
// repeats the route, are left out.
test.each([
  ['direct', 'direct', 'policy_direct', ['Direct · api.alpha.example']],
  ['manual', 'proxy', 'selected_proxy', ['Through the proxy · 127.0.0.1:8080']],
  ['inherit', 'direct', 'no_proxy_configured', ['Connection: The service’s proxy settings', 'Direct · no proxy is set up · api.alpha.example']],
  ['manual', 'direct', 'bypass_matched', ['Connection: Through a proxy', 'Direct · on the bypass list · api.alpha.example']],
])('a %s setting with a %s route (%s)', (mode, route, reason, lines) => {
  const destination = route === 'proxy' ? '127.0.0.1:8080' : 'api.alpha.example';
  const network = { policy: { mode }, expected_network_revision: 1, route: { mode, route, reason, destination } } as unknown as NetworkCheckEvidence;
  render(<NetworkEvidence network={network} />, document.body);
  expect([...document.querySelectorAll('.network-evidence p')].map((line) => line.textContent)).toEqual(lines);
});
