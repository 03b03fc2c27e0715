// One read of the daemon's recorded data (one command, many views), apart from the sessions' other commands so
// that the page's first script can send one without them.
import { call } from './call';
import { type Result, failureCode } from './failure';
import type { Json } from './json';
import { observationSchema } from './observation-queries';
import type { ObservationView } from './sessions';

export interface ObservationReadRequest {
  schema: typeof observationSchema;
  intent: { view: ObservationView; query: Record<string, Json | undefined> };
  read_failure_details?: boolean;
}

export function readRequest(view: ObservationView, query: object): ObservationReadRequest {
  return { schema: observationSchema, intent: { view, query: query as Record<string, Json> } };
}

const readOnce = (request: ObservationReadRequest) => call<Json>('observation_read', { request });

// Reads that the daemon's state changed under are read again, up to three times.
export const observationRereads = 3;

// The daemon's data for the view, handed on unchanged.
export async function observationRead(request: ObservationReadRequest): Promise<Result<Json>> {
  let answer = await readOnce(request);
  for (let reread = 0; !answer.ok && failureCode(answer.failure) === 'READ_SNAPSHOT_CHANGED' && reread < observationRereads; reread += 1) {
    answer = await readOnce(request);
  }
  return answer;
}
