// The agent's routing before Norvane: asked of the program (for Claude, for the presets chosen), and, when it
// is there for this context, loaded into the model form for the user to review and save.
import { useState } from 'preact/hooks';

import {
  type AgentEntry,
  type FacetIntent,
  type ModelSelection,
  type PreviousRouting,
  previewAgentPreviousRouting,
} from '../../../client/agents';
import { FailureView } from '../../../components/common';
import { t } from '../../../texts';

const presets = ['opus', 'sonnet', 'haiku'] as const;

export function PreviousRoutingView(props: { entry: AgentEntry; load: (model: FacetIntent<ModelSelection>) => void }) {
  const { entry } = props;
  const claude = entry.agent_id === 'agent_claude_default';
  const [chosen, setChosen] = useState<string[]>(['opus']);
  const [preview, setPreview] = useState<{ status: 'idle' | 'busy' } | { status: 'done'; value: PreviousRouting } | { status: 'failed'; failure: unknown }>({
    status: 'idle',
  });
  const ask = async () => {
    setPreview({ status: 'busy' });
    const answer = await previewAgentPreviousRouting({ agent: entry.agent_id, presets: claude ? chosen : [] });
    if (!answer.ok) {
      setPreview({ status: 'failed', failure: answer.failure });
      return;
    }
    setPreview({ status: 'done', value: answer.value });
    if (answer.value.status === 'available' && answer.value.spec.context_id === entry.context_id) props.load(answer.value.spec.model);
  };
  const value = preview.status === 'done' ? preview.value : null;
  return (
    <div class="previous-routing">
      {claude ? (
        <div class="form-row">
          {presets.map((preset) => (
            <label key={preset}>
              <input
                type="checkbox"
                checked={chosen.includes(preset)}
                onChange={(event) =>
                  setChosen((current) =>
                    (event.currentTarget as HTMLInputElement).checked ? [...current, preset] : current.filter((name) => name !== preset),
                  )
                }
              />{' '}
              <span data-supplied>{t(`agents_preset_${preset}`)}</span>
            </label>
          ))}
        </div>
      ) : null}
      <button type="button" class="previous-routing-button" disabled={preview.status === 'busy' || (claude && chosen.length === 0)} onClick={() => void ask()}>
        {t('agents_previous_routing')}
      </button>
      {preview.status === 'failed' ? <FailureView failure={preview.failure} /> : null}
      {value?.status === 'available' ? (
        <p data-previous="available">
          {value.spec.context_id === entry.context_id ? t('agents_previous_loaded') : t('agents_previous_other_context')}
        </p>
      ) : null}
      {value?.status === 'unavailable' ? (
        <p data-previous="unavailable" class="muted">
          {value.reason === 'no_previous_configuration' ? t('agents_previous_none') : t('agents_previous_unverified')}
          {value.restore_is_separate ? ` ${t('agents_previous_restore_separate')}` : ''}
        </p>
      ) : null}
    </div>
  );
}
