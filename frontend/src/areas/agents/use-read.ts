// A read a section shows: loading, its value, or its failure. A read that found the service or the session
// changing under it is tried again up to three times before the changed-while-read text shows; an answer that
// comes after the section went away, or after a newer read began, is dropped. A read that failed for want of
// the local service is read again once the service answers.
import { useLayoutEffect, useRef } from 'preact/hooks';

import { cameBackAhead, holdingReadsAhead } from '../../client/call';
import { failureCode } from '../../client/failure';
import type { Result } from '../../client/failure';
import { useFollowedView } from '../../components/use-command';

export type ReadView<T> = { status: 'loading' } | { status: 'ready'; value: T } | { status: 'failed'; failure: unknown };

// A read that began under a session the desktop replaced meanwhile (the connection for protected steps was
// recovered) answers that it was interrupted: read again, it reads the new session.
const changedWhileRead = new Set(['READ_SNAPSHOT_CHANGED', 'AGENT_SNAPSHOT_CHANGED', 'CONFIRMATION_STALE']);
export const readRetries = 3;

// `read`, whose first call is `answer`, sent already.
function sentFirst<T>(answer: Promise<Result<T>>, read: () => Promise<Result<T>>): () => Promise<Result<T>> {
  let sent = false;
  return () => {
    if (sent) return read();
    sent = true;
    return answer;
  };
}

export async function readSettled<T>(read: () => Promise<Result<T>>): Promise<Result<T>> {
  let answer = await read();
  for (let retry = 0; retry < readRetries && !answer.ok && changedWhileRead.has(failureCode(answer.failure) ?? ''); retry += 1) {
    answer = await read();
  }
  return answer;
}

// `local` marks a read the desktop answers itself, which still holds while the service is stopped.
export function useRead<T>(read: (() => Promise<Result<T>>) | null, keys: readonly unknown[], local = false) {
  // While the page makes its first drawing the read goes out as the section is first drawn, and an answer
  // read ahead that has come already is what the section shows from that first drawing on.
  const first = useRef<Promise<Result<T>> | null | undefined>(undefined);
  if (first.current === undefined) first.current = read !== null && holdingReadsAhead() ? read() : null;
  const came = first.current !== null ? cameBackAhead(first.current) : undefined;
  const [view, setView] = useFollowedView<T>(
    () => void load(true),
    local,
    came?.ok === true ? { status: 'ready', value: came.value } : undefined,
  );
  const generation = useRef(0);

  // The first read shows that it loads; a later one keeps the shown value until its answer comes. `sent` is
  // the read's first call when it went out already.
  const load = async (quiet: boolean, sent?: Promise<Result<T>>) => {
    if (read === null) return;
    generation.current += 1;
    const mine = generation.current;
    if (!quiet) setView({ status: 'loading' });
    const answer = await readSettled(sent !== undefined ? sentFirst(sent, read) : read);
    if (generation.current !== mine) return;
    setView(answer.ok ? { status: 'ready', value: answer.value } : { status: 'failed', failure: answer.failure });
  };

  // Asked for as soon as the section is in the document, not after the browser drew it first: the first
  // drawing of a page takes long enough (its fonts, its layout) to hold up every read behind it.
  useLayoutEffect(() => {
    const sent = first.current ?? undefined;
    first.current = null;
    if (sent === undefined || cameBackAhead(sent)?.ok !== true) void load(false, sent);
    return () => {
      generation.current += 1;
    };
  }, keys);

  return { view, reload: () => void load(true) };
}
