// A change sent from one part of an agent's card, and the line where that part tells what it came to.
import { useState } from 'preact/hooks';

import { type AgentOutcome, type AgentSettingsSpec, previewAgentSettings } from '../../../client/agents';
import { sendingConfirmed } from '../../../client/in-flight';
import type { TrackedChange } from '../../../components/operation-tracker';
import { useSentChangeWaiting } from '../../../components/use-service-outage';
import { currentLanguage, t } from '../../../texts';
import { ChangeFailure, OutcomeView } from '../outcome';

// The part of the card a change was sent from: its outcome is told there, beside the button pressed.
export type Part = 'model' | 'collaboration' | 'skill' | 'token';

export type Sent =
  | { status: 'idle' }
  | { status: 'busy'; part: Part }
  | { status: 'done'; part: Part; outcome: AgentOutcome }
  | { status: 'failed'; part: Part; failure: unknown };

export interface Change {
  sent: Sent;
  send: (part: Part, spec: AgentSettingsSpec, customToken?: string) => Promise<void>;
}

export function useChange(reload: () => void): Change {
  const [sent, setSent] = useState<Sent>({ status: 'idle' });
  const send = async (part: Part, spec: AgentSettingsSpec, customToken?: string) => {
    setSent({ status: 'busy', part });
    const ask = () =>
      previewAgentSettings({
        spec,
        language: currentLanguage(),
        ...(customToken !== undefined ? { custom_token: customToken } : {}),
      });
    // A change is sent at the user's word; a restore only once the user answers the program's question,
    // which marks it sent then.
    const restores = Object.values(spec).some((facet) => (facet as { intent?: unknown } | null)?.intent === 'restore');
    const answer = await (restores ? ask() : sendingConfirmed(ask));
    setSent(answer.ok ? { status: 'done', part, outcome: answer.value } : { status: 'failed', part, failure: answer.failure });
    if (answer.ok) reload();
  };
  return { sent, send };
}

// Each part keeps a line for what its change came to, empty until then, so that the line coming does not
// push the next part's controls down under the pointer.
export function SentLine({ change, tracked, part }: { change: Change; tracked: TrackedChange; part: Part }) {
  const { sent } = change;
  // While the program still asks its question, nothing is sent yet.
  const confirmed = useSentChangeWaiting();
  return (
    <div class="sent-line">
      {sent.status === 'idle' || sent.part !== part ? null : sent.status === 'done' ? (
        <OutcomeView outcome={sent.outcome} change={tracked} />
      ) : sent.status === 'failed' ? (
        <ChangeFailure failure={sent.failure} change={tracked} />
      ) : !confirmed ? null : (
        <p class="muted" data-sent="busy">
          {t('tracker_sent_saving')}
        </p>
      )}
    </div>
  );
}
