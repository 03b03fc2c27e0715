// The decision services as every part of the page holds them: the three list versions read the same way,
// the save command of each version, and the readers of a record's loosely typed members.
import type { Result } from '../../../client/failure';
import { type Json, writeJson } from '../../../client/json';
import {
  type DecisionServiceView,
  type ServiceRecord,
  decisionServices,
  decisionServicesV2,
  decisionServicesV3,
  saveDecisionService,
  saveDecisionServiceV2,
  saveDecisionServiceV3,
} from '../../../client/models-catalog';

export type Version = 'v3' | 'v2' | 'v1';
export const versions: readonly Version[] = ['v3', 'v2', 'v1'];

export type Loaded<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

// A listed service the same way for every version: the v1 list holds bare records.
export interface Listed {
  service: ServiceRecord;
  view: DecisionServiceView | null;
}

export async function listServices(version: Version): Promise<Result<Listed[]>> {
  if (version === 'v1') {
    const answer = await decisionServices();
    return answer.ok ? { ok: true, value: answer.value.services.map((service) => ({ service, view: null })) } : answer;
  }
  const answer = version === 'v3' ? await decisionServicesV3() : await decisionServicesV2();
  return answer.ok
    ? { ok: true, value: answer.value.services.map((view) => ({ service: view.service, view })) }
    : answer;
}

export function saveFor(version: Version) {
  return version === 'v3' ? saveDecisionServiceV3 : version === 'v2' ? saveDecisionServiceV2 : saveDecisionService;
}

export const text = (value: Json | undefined): string =>
  typeof value === 'string' ? value : value == null ? '' : writeJson(value);

export function connectionOf(service: ServiceRecord): { [member: string]: Json } {
  const connection = service['connection'];
  return connection !== null && typeof connection === 'object' && !Array.isArray(connection) && !('isLosslessNumber' in connection)
    ? (connection as { [member: string]: Json })
    : {};
}
