// A settings operation of the agent that ended without finishing, tried again after the page's confirm step.
// Drawn while the operation may be tried again; what the last try came to stays for when it may be again.
import { useState } from 'preact/hooks';

import { type AgentEntry, retryAgentSettings } from '../../../client/agents';
import type { Json } from '../../../client/json';
import { FailureView } from '../../../components/common';
import { DetailsFold } from '../../../components/details-fold';
import { PageConfirm } from '../../../components/page-confirm';
import { t } from '../../../texts';

export const retrySchema = 'norvane.agent-settings-retry/v1';

// Whether an agent's last settings operation ended without finishing and may be tried again.
export function retryable(entry: AgentEntry): boolean {
  const settings = entry.settings;
  if (!settings || typeof settings.operation_id !== 'string' || settings.operation_id === '') return false;
  return settings.operation_state === 'failed' || settings.state === 'needs_attention';
}

export function SettingsRetry({ entry, reload }: { entry: AgentEntry; reload: () => void }) {
  const [retry, setRetry] = useState<{ status: 'busy' } | { status: 'done'; value: Json } | { status: 'failed'; failure: unknown } | null>(null);
  const settings = entry.settings ?? null;
  const contextId = entry.context_id ?? null;
  const send = async () => {
    if (!settings || contextId === null || typeof settings.operation_id !== 'string') return;
    setRetry({ status: 'busy' });
    const answer = await retryAgentSettings({ schema: retrySchema, context_id: contextId, operation_id: settings.operation_id });
    setRetry(answer.ok ? { status: 'done', value: answer.value } : { status: 'failed', failure: answer.failure });
    if (answer.ok) reload();
  };
  if (!retryable(entry)) return null;
  return (
    <div class="agent-retry">
      <PageConfirm id={`retry-${contextId}`} label={t('agents_retry')} question={t('agents_retry_question')} disabled={retry?.status === 'busy'} confirm={() => void send()} />
      {retry?.status === 'done' ? (
        <div data-retried>
          <p>{t('agents_retry_sent')}</p>
          <DetailsFold record={retry.value} />
        </div>
      ) : null}
      {retry?.status === 'failed' ? <FailureView failure={retry.failure} change /> : null}
    </div>
  );
}
