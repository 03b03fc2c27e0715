// The editable parts of a service: its name, endpoint, model and timeout, and a new secret. The saved
// record is the listed one with those parts replaced and its revision raised by one.
import { useRef, useState } from 'preact/hooks';

import { type Json, numberText, parseNumber } from '../../../client/json';
import type { ServiceRecord } from '../../../client/models-catalog';
import { FailureView } from '../../../components/common';
import { useFocusOnOpen } from '../../../components/focus-trap';
import { t } from '../../../texts';
import { useEditsClaim } from '../../../unsaved-work';
import { nextRevision, secretRefused, tokenLimit } from '../catalog-rules';
import { keyTravelsInClear } from '../rules';
import { SecretInput } from '../../../components/secret-input';
import { type Version, connectionOf, text } from './listing';

export function ServiceEditor(props: {
  version: Version;
  service: ServiceRecord;
  busy: boolean;
  submit: (service: ServiceRecord, secret: string | null) => void;
  cancel: () => void;
}) {
  const { version, service, busy, submit, cancel } = props;
  const connection = connectionOf(service);
  const hasModel = typeof connection['model'] === 'string';
  const [name, setName] = useState(text(service['name']));
  const [endpoint, setEndpoint] = useState(text(connection['endpoint']));
  const [model, setModel] = useState(text(connection['model']));
  const [timeout, setTimeoutText] = useState(numberText(connection['timeout_ms'] ?? ''));
  const [secret, setSecret] = useState('');
  const [plainAccepted, setPlainAccepted] = useState(false);
  const [invalid, setInvalid] = useState(false);
  const [secretInvalid, setSecretInvalid] = useState(false);
  useEditsClaim(true, { name, endpoint, model, timeout, secret }, { text: 'work_decision_service', name: text(service['name']) });

  const warnPlain = secret !== '' && keyTravelsInClear(endpoint);
  const send = () => {
    const timeoutMs = tokenLimit(timeout);
    if (name.trim() === '' || endpoint.trim() === '' || typeof timeoutMs !== 'number') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const refused = secret !== '' && secretRefused(secret, version);
    setSecretInvalid(refused);
    if (refused) return;
    const nextConnection: { [member: string]: Json } = { ...connection, endpoint: endpoint.trim(), timeout_ms: timeoutMs };
    if (hasModel) nextConnection['model'] = model.trim();
    submit(
      { ...service, revision: parseNumber(nextRevision(service['revision'])), name: name.trim(), connection: nextConnection },
      secret === '' ? null : secret,
    );
  };

  // Opened, the form takes the keyboard at its first field.
  const form = useRef<HTMLFormElement>(null);
  useFocusOnOpen(form);

  return (
    <form
      ref={form}
      class="editor"
      data-editor="decision-service"
      onSubmit={(event) => {
        event.preventDefault();
        send();
      }}
    >
      <label>
        {t('catalog_service_name')}{' '}
        <input type="text" data-field="service-name" maxLength={128} value={name} onInput={(event) => setName((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('catalog_service_endpoint')}{' '}
        <input type="url" data-field="service-endpoint" value={endpoint} onInput={(event) => setEndpoint((event.currentTarget as HTMLInputElement).value)} />
      </label>
      {hasModel ? (
        <label>
          {t('catalog_service_model')}{' '}
          <input type="text" data-field="service-model" value={model} onInput={(event) => setModel((event.currentTarget as HTMLInputElement).value)} />
        </label>
      ) : null}
      <label>
        {t('catalog_service_timeout')}{' '}
        <input type="text" inputMode="numeric" data-field="service-timeout" value={timeout} onInput={(event) => setTimeoutText((event.currentTarget as HTMLInputElement).value)} />
      </label>
      <label>
        {t('catalog_service_secret')}{' '}
        <SecretInput data-field="service-secret" value={secret} onValue={setSecret} />
      </label>
      {secretInvalid ? <FailureView failure="DECISION_CREDENTIAL_INVALID" /> : null}
      {warnPlain ? (
        <div class="advice" data-plain-warning role="alert">
          <p>{t('models_plain_http_warning')}</p>
          <label>
            <input type="checkbox" checked={plainAccepted} onChange={(event) => setPlainAccepted((event.currentTarget as HTMLInputElement).checked)} />{' '}
            {t('models_plain_http_confirm')}
          </label>
        </div>
      ) : null}
      {invalid ? <p class="failure">{t('catalog_service_invalid')}</p> : null}
      <div class="actions">
        <button type="submit" data-action="save-service" disabled={busy || (warnPlain && !plainAccepted)}>
          {t('save')}
        </button>
        <button type="button" onClick={cancel}>
          {t('cancel')}
        </button>
      </div>
    </form>
  );
}
