// The agent's access token: one of the user's own, saved with the model selection the form above makes, or
// a new one the program makes after the page's confirm step.
import type { AgentSettingsSpec, FacetIntent, ModelSelection } from '../../../client/agents';
import type { TrackedChange } from '../../../components/operation-tracker';
import { PageConfirm } from '../../../components/page-confirm';
import { SecretInput } from '../../../components/secret-input';
import { t } from '../../../texts';
import { validAgentToken } from '../agent-settings';
import { type Change, SentLine } from './change';

export function TokenForm(props: {
  token: string;
  setToken: (token: string) => void;
  base: AgentSettingsSpec;
  model: FacetIntent<ModelSelection> | null;
  change: Change;
  tracked: TrackedChange;
}) {
  const { token, setToken, base, model, change, tracked } = props;
  const busy = change.sent.status === 'busy';
  const shown = token !== '';
  const valid = validAgentToken(token);
  return (
    <>
      <h3>{t('agents_token_heading')}</h3>
      <p class="muted">{t('agents_token_note')}</p>
      <div class="form-row">
        <SecretInput class="agent-token" value={token} onValue={setToken} aria-invalid={shown && !valid ? 'true' : undefined} />
        <button
          type="button"
          class="agent-token-save"
          data-default-action
          disabled={busy || !valid || model === null || model.intent !== 'configure'}
          onClick={() => {
            if (model === null) return;
            const typed = token;
            setToken('');
            void change.send('token', { ...base, model }, typed);
          }}
        >
          {t('save')}
        </button>
        <PageConfirm
          name="regenerate-token"
          label={t('agents_token_regenerate')}
          question={t('agents_token_regenerate_question')}
          confirmLabel={t('agents_token_regenerate_confirm')}
          destructive
          disabled={busy}
          confirm={() => change.send('token', { ...base, access_token: { intent: 'regenerate' } })}
        />
      </div>
      {shown && !valid ? <p class="failure">{t('agents_token_invalid')}</p> : null}
      <SentLine change={change} tracked={tracked} part="token" />
    </>
  );
}
