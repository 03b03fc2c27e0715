// The management skill: installed once (an installed one is not offered again; one changed outside Norvane
// may be put back), or taken away to the restore point.
import type { AgentEntry, AgentSettingsSpec } from '../../../client/agents';
import type { TrackedChange } from '../../../components/operation-tracker';
import { t } from '../../../texts';
import { restorePoint, restoreSpec } from '../agent-settings';
import { type Change, SentLine } from './change';

export function SkillForm(props: { entry: AgentEntry; base: AgentSettingsSpec; change: Change; tracked: TrackedChange }) {
  const { entry, base, change, tracked } = props;
  const state = entry.settings?.management_skill?.state;
  const busy = change.sent.status === 'busy';
  const restore = restorePoint(entry.settings, 'management_skill');
  return (
    <>
      <h3>{t('agents_skill_heading')}</h3>
      <div class="form-row">
        {state === 'configured' ? (
          <span class="muted" data-skill-installed>
            {t('agents_skill_installed')}
          </span>
        ) : (
          <button type="button" class="agent-skill-install" disabled={busy} onClick={() => void change.send('skill', { ...base, management_skill: { intent: 'configure', settings: {} } })}>
            {t(state === 'drift' ? 'agents_skill_reinstall' : 'agents_skill_install')}
          </button>
        )}
        {/* Installing the skill makes its restore point: the restore and its sentence keep their room
            before, so that their coming moves nothing below. */}
        {restore !== null ? (
          <button
            type="button"
            class="agent-skill-restore"
            disabled={busy}
            onClick={() => void change.send('skill', restoreSpec(base, 'management_skill', restore))}
          >
            {t('agents_restore_skill')}
          </button>
        ) : (
          <button type="button" class="room-kept" aria-hidden="true" tabIndex={-1} disabled>
            {t('agents_restore_skill')}
          </button>
        )}
      </div>
      {restore !== null ? (
        <p class="muted" data-restore-note="skill">
          {t('agents_restore_skill_note')}
        </p>
      ) : (
        <p class="muted room-kept" aria-hidden="true">
          {t('agents_restore_skill_note')}
        </p>
      )}
      <SentLine change={change} tracked={tracked} part="skill" />
    </>
  );
}
