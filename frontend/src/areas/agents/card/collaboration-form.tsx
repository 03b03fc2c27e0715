// Whether the agent hands tasks to Norvane only when asked or by default, saved or brought back to the
// restore point.
import type { AgentEntry, AgentSettingsSpec } from '../../../client/agents';
import type { Json } from '../../../client/json';
import type { TrackedChange } from '../../../components/operation-tracker';
import { t } from '../../../texts';
import { collaborationIsOff, restorePoint, restoreSpec } from '../agent-settings';
import { type Change, SentLine } from './change';
import { useChoiceOver } from './choice';

export function CollaborationForm(props: { entry: AgentEntry; base: AgentSettingsSpec; change: Change; tracked: TrackedChange }) {
  const { entry, base, change, tracked } = props;
  const settings = entry.settings ?? null;
  const [trigger, setTrigger] = useChoiceOver<string>(settings?.collaboration?.current_selection);
  // Handed back or never set up, the agent routes no task through Norvane: the form says so until a way
  // to delegate is chosen, and has nothing to save before.
  const collaborationOff = collaborationIsOff(settings?.collaboration?.state);
  const chosenTrigger =
    trigger ??
    String((settings?.collaboration?.current_selection as Record<string, Json> | undefined)?.['trigger_mode'] ?? (collaborationOff ? '' : 'explicit'));
  const busy = change.sent.status === 'busy';
  const restore = restorePoint(settings, 'collaboration');
  return (
    <>
      <h3>{t('agents_collaboration_heading')}</h3>
      <div class="form-row">
        <select class="agent-trigger" value={chosenTrigger} onChange={(event) => setTrigger((event.currentTarget as HTMLSelectElement).value)}>
          {chosenTrigger === '' ? (
            <option value="" disabled>
              {t('agents_collaboration_off')}
            </option>
          ) : null}
          <option value="explicit">{t('agents_trigger_explicit')}</option>
          <option value="delegate_by_default">{t('agents_trigger_delegate_by_default')}</option>
        </select>
        <button
          type="button"
          class="agent-collaboration-save"
          disabled={busy || chosenTrigger === ''}
          onClick={() => void change.send('collaboration', { ...base, collaboration: { intent: 'configure', settings: { trigger_mode: chosenTrigger } } })}
        >
          {t('save')}
        </button>
        {restore !== null ? (
          <button
            type="button"
            class="agent-collaboration-restore"
            disabled={busy}
            onClick={() => {
              setTrigger(null);
              void change.send('collaboration', restoreSpec(base, 'collaboration', restore));
            }}
          >
            {t('agents_restore_collaboration')}
          </button>
        ) : null}
      </div>
      {restore !== null ? (
        <p class="muted" data-restore-note="collaboration">
          {t('agents_restore_collaboration_note')}
        </p>
      ) : null}
      <SentLine change={change} tracked={tracked} part="collaboration" />
    </>
  );
}
