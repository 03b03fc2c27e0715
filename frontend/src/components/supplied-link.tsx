// A web address the program or the daemon supplied (a catalogue locator, a repository link, release
// notes): a link only when it is http: or https:, opened in the user's browser through the desktop's
// command and never by the page itself; anything else is shown as plain text.
import { useState } from 'preact/hooks';

import { call } from '../client/call';
import { FailureView } from './common';

// The address as a link may open it, or null when it must stay text.
export function externalLink(text: unknown): string | null {
  if (typeof text !== 'string' || text.trim() !== text || text === '') return null;
  let url: URL;
  try {
    url = new URL(text);
  } catch {
    return null;
  }
  return url.protocol === 'http:' || url.protocol === 'https:' ? text : null;
}

export function SuppliedLink({ url, label }: { url: unknown; label?: string }) {
  const [failure, setFailure] = useState<unknown>(null);
  const target = externalLink(url);
  const text = label ?? String(url ?? '');
  if (target === null) return <span data-supplied>{text}</span>;
  const open = async (event: Event) => {
    event.preventDefault();
    const answer = await call('open_external_url', { url: target });
    setFailure(answer.ok ? null : answer.failure);
  };
  return (
    <>
      <a href={target} data-supplied rel="noreferrer" onClick={(event) => void open(event)}>
        {text}
      </a>
      {failure !== null ? <FailureView failure={failure} /> : null}
    </>
  );
}
