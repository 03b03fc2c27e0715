// A new service (third version): drawing on a ready source chosen in the list of sources (its own key serves the
// service), or a custom endpoint without authentication.
import { useEffect, useRef, useState } from 'preact/hooks';

import { sendingConfirmed } from '../../../client/in-flight';
import type { Json } from '../../../client/json';
import {
  type ApplyResult,
  type ContextPolicy,
  type DecisionSourceSummary,
  previewDecisionContext,
  saveDecisionServiceV3,
} from '../../../client/models-catalog';
import { CardHeading, FailureView } from '../../../components/common';
import { useOneAtATime } from '../../../components/one-at-a-time';
import { useFocusOnOpen } from '../../../components/focus-trap';
import { t } from '../../../texts';
import { useEditsClaim } from '../../../unsaved-work';
import { serviceIdValid, tokenLimit } from '../catalog-rules';
import { ConnectionFields, type ConnectionValues } from './connection-fields';
import { SavedNote } from './saved-note';

export function NewService({ source, created }: { source: DecisionSourceSummary | null; created: () => void }) {
  const [open, setOpen] = useState(false);
  const [id, setId] = useState('');
  const [name, setName] = useState('');
  const [connection, setConnection] = useState<ConnectionValues>({ endpoint: '', model: '', wire: 'kestrion' });
  const [timeout, setTimeoutText] = useState('5000');
  const [invalid, setInvalid] = useState(false);
  const [failure, setFailure] = useState<unknown>(null);
  const [saved, setSaved] = useState<ApplyResult | null>(null);
  const [busy, setBusy] = useState(false);
  const { endpoint, model, wire } = connection;
  const newServiceSaved = useEditsClaim(open, { id, name, endpoint, model, wire, timeout }, { text: 'catalog_new_service_heading' });

  useEffect(() => {
    if (source === null) return;
    setOpen(true);
    setConnection((current) => ({
      endpoint: source.suggestion?.endpoint ?? '',
      model: source.suggestion?.model ?? '',
      wire: source.suggestion?.wire_protocol === 'openai_decisions' ? 'openai_decisions' : current.wire,
    }));
    // The source's name is a fair first name for the service; a source without one leaves the field to the user.
    setName((current) => (current === '' ? (source.display_name ?? '') : current));
  }, [source]);

  const native = source !== null && source.state === 'ready' ? source : null;
  const once = useOneAtATime();
  const create = async () => {
    const timeoutMs = tokenLimit(timeout);
    const complete = name.trim() !== '' && endpoint.trim() !== '' && (native === null || model.trim() !== '');
    if (!serviceIdValid(id) || !complete || typeof timeoutMs !== 'number') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const record: { [member: string]: Json } =
      native !== null
        ? {
            kind: 'native',
            provider: native.provider_label ?? native.display_name ?? native.source_id,
            wire_protocol: wire,
            model: model.trim(),
            endpoint: endpoint.trim(),
            timeout_ms: timeoutMs,
            authentication: { kind: 'shared_source', source_id: native.source_id, source_lineage_digest: native.lineage_digest },
          }
        : { kind: 'custom', endpoint: endpoint.trim(), timeout_ms: timeoutMs, auth_header: null };
    setBusy(true);
    // A service on a source carries the context the service resolves for its endpoint and model, sealed by
    // the service: it is asked for first, with the limits left to the service.
    let context: { [member: string]: Json } | null = null;
    if (native !== null) {
      const policy: ContextPolicy = { mode: 'automatic', corvatel_long_context: 'automatic' };
      const resolved = await previewDecisionContext({ endpoint: endpoint.trim(), wire_protocol: wire, model: model.trim(), policy });
      if (!resolved.ok) {
        setBusy(false);
        setFailure(resolved.failure);
        setSaved(null);
        return;
      }
      context = { policy: { ...policy }, resolved: resolved.value };
    }
    const answer = await sendingConfirmed(() => saveDecisionServiceV3({
      change: {
        id,
        expected_revision: 0,
        service: {
          schema: 'norvane.decision-service/v3',
          id,
          revision: 1,
          name: name.trim(),
          connection: record,
          ...(context !== null ? { context } : {}),
        },
        expected_source_revisions:
          native !== null && native.revision !== null ? [{ source_id: native.source_id, revision: native.revision }] : [],
      },
      secret: null,
    }));
    setBusy(false);
    setFailure(answer.ok ? null : answer.failure);
    setSaved(answer.ok ? answer.value : null);
    if (!answer.ok) return;
    newServiceSaved();
    // The service is one of the list now: the form closes and starts afresh, so that a second Save makes
    // no second service.
    setOpen(false);
    setId('');
    setName('');
    created();
  };

  const field = (value: string, set: (next: string) => void, key: string) => (
    <input type="text" data-field={key} value={value} onInput={(event) => set((event.currentTarget as HTMLInputElement).value)} />
  );

  // Opened, the form takes the keyboard at its first field.
  const form = useRef<HTMLFormElement>(null);
  useFocusOnOpen(form, open);

  return (
    <section class="card" id="new-decision-service">
      <CardHeading text={t('catalog_new_service_heading')}>
        <button type="button" data-action="new-service" onClick={() => setOpen(!open)}>
          {t('catalog_new_service')}
        </button>
      </CardHeading>
      {open ? (
        <form
          ref={form}
          class="editor"
          onSubmit={(event) => {
            event.preventDefault();
            void once(create);
          }}
        >
          {native !== null ? (
            native.display_name !== null ? (
              <p class="muted">
                {t('catalog_new_service_from_source')} <span data-supplied>{native.display_name}</span>
              </p>
            ) : (
              <p class="muted">{t('catalog_new_service_from_unnamed_source')}</p>
            )
          ) : (
            <p class="muted">{t('catalog_new_service_custom')}</p>
          )}
          <label>
            {t('catalog_service_id')} {field(id, setId, 'new-service-id')}
          </label>
          <label>
            {t('catalog_service_name')} {field(name, setName, 'new-service-name')}
          </label>
          <ConnectionFields
            prefix="new-service"
            values={connection}
            withModel={native !== null}
            change={(next) => setConnection((current) => ({ ...current, ...next }))}
          />
          <label>
            {t('catalog_service_timeout')} {field(timeout, setTimeoutText, 'new-service-timeout')}
          </label>
          {invalid ? <p class="failure">{t('catalog_new_service_invalid')}</p> : null}
          <div class="actions">
            <button type="submit" data-action="create-service" disabled={busy}>
              {t('save')}
            </button>
          </div>
        </form>
      ) : null}
      <SavedNote result={saved} />
      {failure !== null ? <FailureView failure={failure} change /> : null}
    </section>
  );
}
