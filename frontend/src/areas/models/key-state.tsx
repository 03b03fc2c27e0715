// A saved source's keys in use or not and the order in which they are tried: the user turns keys on and
// off and moves them up and down, then previews the whole change and saves it.
import { useState } from 'preact/hooks';

import { numberText } from '../../client/json';
import { type ComputeManagementSnapshot, type ComputeSource, type KeyMasks, applyComputeSave, previewComputeSave } from '../../client/models';
import { CardHeading } from '../../components/common';
import { t } from '../../texts';
import { keyStateEdits, keysInOrder, moveKey, savedSourceChange, sourceActions } from './changes';
import { SaveFlow, sourceResourceNames } from './save-flow';
import { keyShownName, keyStateWords } from './change-words';
import { askingAbout } from '../../confirmations';

interface KeyDraft {
  enabled: Record<string, boolean>;
  order: string[];
}

// A key's masked form as the keys list shows it, for the generation shown where the list has it.
function maskOf(masks: KeyMasks['keys'], key: { key_id: string; generation: unknown }): string | undefined {
  const own = masks.filter((mask) => mask.key_id === key.key_id);
  return (own.find((mask) => mask.generation === key.generation) ?? own[0])?.masked_key || undefined;
}

// Keys are rearranged where the source lets its keys be edited at all.
export function keysEditable(source: ComputeSource): boolean {
  const actions = sourceActions(source);
  return keysInOrder(source).length > 0 && (actions.includes('edit') || actions.includes('add_key'));
}

export function KeyStateSection(props: {
  snapshot: ComputeManagementSnapshot;
  source: ComputeSource;
  reload: () => void;
  masks?: KeyMasks['keys'];
}) {
  const { snapshot, source, reload, masks = [] } = props;
  const keys = keysInOrder(source);
  const [draft, setDraft] = useState<KeyDraft | null>(null);
  const [previewing, setPreviewing] = useState(false);
  if (keys.length === 0) return null;
  const byId = new Map(keys.map((key) => [key.key_id, key]));
  const edits = draft === null ? [] : keyStateEdits(keys, draft.enabled, draft.order);
  const shown = draft === null ? keys : draft.order.map((id) => byId.get(id)).filter((key) => key !== undefined);
  return (
    <section class="card" id="source-key-state">
      <CardHeading text={t('models_key_state_heading')}>
        {draft === null && keysEditable(source) ? (
          <button
            type="button"
            data-action="edit-key-state"
            onClick={() => setDraft({ enabled: Object.fromEntries(keys.map((key) => [key.key_id, key.enabled])), order: keys.map((key) => key.key_id) })}
          >
            {t('models_key_state_edit')}
          </button>
        ) : null}
      </CardHeading>
      <ol class="key-order">
        {shown.map((key, index) => {
          const on = draft === null ? key.enabled : (draft.enabled[key.key_id] ?? key.enabled);
          return (
            <li key={key.key_id} data-key-state={key.key_id} data-enabled={on ? 'true' : 'false'}>
              {maskOf(masks, key) ?? key.fingerprint_hint ? (
                <code data-supplied data-id={key.key_id}>
                  {maskOf(masks, key) ?? key.fingerprint_hint}
                </code>
              ) : (
                <span data-id={key.key_id}>{t('models_key_numbered', { number: key.ordinal + 1 })}</span>
              )}{' '}
              <small>{t('models_key_generation', { generation: numberText(key.generation) })}</small>{' '}
              {draft === null ? (
                <span class="chip">{on ? t('models_key_enabled') : t('models_key_disabled')}</span>
              ) : (
                <>
                  <label>
                    <input
                      type="checkbox"
                      data-key-enabled={key.key_id}
                      checked={on}
                      disabled={previewing}
                      onChange={(event) =>
                        setDraft({ ...draft, enabled: { ...draft.enabled, [key.key_id]: (event.currentTarget as HTMLInputElement).checked } })
                      }
                    />
                    {t('models_key_in_use')}
                  </label>
                  <button
                    type="button"
                    data-key-up={key.key_id}
                    disabled={previewing || index === 0}
                    onClick={() => setDraft({ ...draft, order: moveKey(draft.order, key.key_id, -1) })}
                  >
                    {t('models_key_move_up')}
                  </button>
                  <button
                    type="button"
                    data-key-down={key.key_id}
                    disabled={previewing || index === shown.length - 1}
                    onClick={() => setDraft({ ...draft, order: moveKey(draft.order, key.key_id, 1) })}
                  >
                    {t('models_key_move_down')}
                  </button>
                </>
              )}
            </li>
          );
        })}
      </ol>
      {draft !== null && !previewing ? (
        <div class="actions">
          <button type="button" class="primary" data-action="preview-key-state" disabled={edits.length === 0} onClick={() => setPreviewing(true)}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setDraft(null)}>
            {t('cancel')}
          </button>
        </div>
      ) : null}
      {draft !== null && previewing ? (
        <SaveFlow
          change={{ text: 'tracker_source_keys', name: source.display_name }}
          names={sourceResourceNames(source, masks)}
          words={keyStateWords(keys, draft.enabled, draft.order, (id) => {
            const key = byId.get(id);
            return key === undefined ? id : keyShownName(masks, key);
          })}
          makePreview={() => previewComputeSave(savedSourceChange(snapshot, source, edits))}
          // The program asks in general words and names the keys by mask and id; the page asks for them.
          apply={(request, language) =>
            askingAbout({ question: t('models_key_state_question', { name: source.display_name }), confirm: t('models_key_state_confirm') }, () => applyComputeSave(request, language))
          }
          onDone={() => reload()}
          onCancel={() => setPreviewing(false)}
        />
      ) : null}
    </section>
  );
}
