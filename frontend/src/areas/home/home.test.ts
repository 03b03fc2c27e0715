import { describe, expect, test } from 'vitest';

import type { AgentHomeSummary, ComputeManagementSnapshot } from '../../client/home';
import { homeValueQuery, sessionsQuery } from '../../client/home';
import type { ReadView } from '../agents/use-read';
import type { SnapshotView } from '../service';
import { checklist } from './checklist';

const ready = <T,>(value: T): ReadView<T> => ({ status: 'ready', value });
const snapshot = (plans: number): SnapshotView => ({
  status: 'ready',
  value: { service: { daemon_role: 'resident' }, catalog: { plans: Array.from({ length: plans }, (_, i) => ({ agent_plan_id: `p${i}` })) } },
});
const sources = (count: number) => ready<ComputeManagementSnapshot>({ sources: Array.from({ length: count }, (_, i) => ({ source_id: `s${i}` })) });
const agents = (...states: string[]) =>
  ready<AgentHomeSummary>({ agents: states.map((state, i) => ({ agent_id: `a${i}`, configuration_state: state, context_id: null, facets: null })), trusted_authority: true });

describe('the set-up checklist', () => {
  test.each<[string, SnapshotView, ReadView<ComputeManagementSnapshot>, ReadView<AgentHomeSummary>, string[]]>([
    ['everything set up', snapshot(1), sources(2), agents('not_configured', 'configured'), ['done', 'done', 'done', 'done']],
    ['a fresh install', snapshot(0), sources(0), agents('not_configured'), ['done', 'open', 'open', 'open']],
    ['reads still loading', { status: 'loading' }, { status: 'loading' }, { status: 'loading' }, ['unknown', 'unknown', 'unknown', 'unknown']],
    ['the service away', { status: 'failed', failure: { source: 'native', code: 'RESIDENT_UNAVAILABLE' } }, { status: 'failed', failure: 'x' }, agents(), ['open', 'unknown', 'open', 'unknown']],
    ['the service stopped', { status: 'failed', failure: { source: 'transport', failure: { code: 'transport_unavailable', submission: 'not_sent' } } },
      sources(1), agents(), ['stopped', 'done', 'open', 'unknown']],
    ['the service not answering', { status: 'failed', failure: { source: 'transport', failure: { code: 'deadline', submission: 'sent' } } },
      { status: 'failed', failure: 'x' }, agents(), ['not_answering', 'unknown', 'open', 'unknown']],
    ['another failure of the snapshot', { status: 'failed', failure: { source: 'native', code: 'CLIENT_CONTEXT_INVALID' } },
      sources(1), agents(), ['unknown', 'done', 'open', 'unknown']],
  ])('%s', (_name, service, compute, summary, states) => {
    expect(checklist(service, compute, summary).map((step) => step.state)).toEqual(states);
  });
});

describe('recorded activity', () => {
  test('the reads ask for the last seven days and the home value view', () => {
    const query = sessionsQuery(1_000_000_000_000, 7, 5);
    expect(query.intent.view).toBe('sessions');
    expect(query.intent.query.to_ms - query.intent.query.from_ms).toBe(7 * 86_400_000);
    expect(query.intent.query.limit).toBe(5);
    expect(homeValueQuery().intent).toEqual({ view: 'home_value', query: { period: 'seven_days', session_id: null, currency: null } });
  });
});
