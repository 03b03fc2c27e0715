import { expect, test } from 'vitest';

import type { SnapshotView } from '../areas/service';
import { bannerState } from './service-banner';

const ready = (native_connection: string | null): SnapshotView => ({
  status: 'ready',
  value: { native_connection, service: { daemon_role: 'standin' } },
});

test.each<[string, SnapshotView, ReturnType<typeof bannerState>]>([
  ['still loading', { status: 'loading' }, null],
  ['a ready connection', ready('ready'), null],
  ['no native connection reported', ready(null), null],
  ['a connection to recover', ready('recovery_required'), { text: 'banner_recovery_required', recover: true }],
  ['a restart needed', ready('restart_required'), { text: 'banner_restart_required', recover: false }],
  ['a service of another copy', ready('not_owned'), { text: 'banner_not_owned', recover: false }],
  ['a service that is not running', { status: 'failed', failure: { source: 'native', code: 'RESIDENT_UNAVAILABLE' } },
    { text: 'service_unavailable', recover: false }],
  ['another failure is the area\'s to show', { status: 'failed', failure: { source: 'native', code: 'DAEMON_STORAGE_LOCKED' } },
    null],
])('%s', (_name, view, expected) => {
  expect(bannerState(view)).toEqual(expected);
});
