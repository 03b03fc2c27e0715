// The decision context the service resolves for an endpoint and model: the request's window, each
// question's window and the long-context header, each with where its value came from.
import { useEffect, useState } from 'preact/hooks';

import type { Json } from '../../../client/json';
import { numberText } from '../../../client/json';
import { type ContextPreviewRequest, previewDecisionContext } from '../../../client/models-catalog';
import { CardHeading, Fact, FailureView } from '../../../components/common';
import { t, tValue } from '../../../texts';
import { tokenLimit } from '../catalog-rules';
import { ConnectionFields, type ConnectionValues } from './connection-fields';

export function ContextPreview({ prefill }: { prefill: Partial<ContextPreviewRequest> | null }) {
  const [connection, setConnection] = useState<ConnectionValues>({ endpoint: '', model: '', wire: 'kestrion' });
  const { endpoint, model, wire } = connection;
  const [mode, setMode] = useState<'automatic' | 'custom'>('automatic');
  const [windowTokens, setWindowTokens] = useState('');
  const [perQuestion, setPerQuestion] = useState('');
  const [longContext, setLongContext] = useState<'automatic' | 'disabled'>('automatic');
  const [invalid, setInvalid] = useState(false);
  const [result, setResult] = useState<{ [member: string]: Json } | null>(null);
  const [failure, setFailure] = useState<unknown>(null);

  useEffect(() => {
    if (prefill === null) return;
    setConnection((current) => ({
      endpoint: prefill.endpoint ?? '',
      model: prefill.model ?? '',
      wire: prefill.wire_protocol ?? current.wire,
    }));
  }, [prefill]);

  const preview = async () => {
    const window = mode === 'custom' ? tokenLimit(windowTokens) : null;
    const question = mode === 'custom' ? tokenLimit(perQuestion) : null;
    if (endpoint.trim() === '' || model.trim() === '' || window === 'invalid' || question === 'invalid') {
      setInvalid(true);
      return;
    }
    setInvalid(false);
    const answer = await previewDecisionContext({
      endpoint: endpoint.trim(),
      wire_protocol: wire,
      model: model.trim(),
      policy: {
        mode,
        ...(window !== null ? { window_tokens: window } : {}),
        ...(question !== null ? { per_question_tokens: question } : {}),
        corvatel_long_context: longContext,
      },
    });
    setResult(answer.ok ? answer.value : null);
    setFailure(answer.ok ? null : answer.failure);
  };

  const input = (value: string, set: (next: string) => void, field: string) => (
    <input type="text" data-field={field} value={value} onInput={(event) => set((event.currentTarget as HTMLInputElement).value)} />
  );

  return (
    <section class="card" id="decision-context">
      <CardHeading text={t('catalog_context_heading')} />
      <form
        class="editor"
        onSubmit={(event) => {
          event.preventDefault();
          void preview();
        }}
      >
        <ConnectionFields
          prefix="context"
          values={connection}
          withModel
          change={(next) => setConnection((current) => ({ ...current, ...next }))}
        />
        <label>
          {t('catalog_context_mode')}{' '}
          <select value={mode} onChange={(event) => setMode((event.currentTarget as HTMLSelectElement).value as typeof mode)}>
            <option value="automatic">{t('catalog_context_automatic')}</option>
            <option value="custom">{t('catalog_context_custom')}</option>
          </select>
        </label>
        {mode === 'custom' ? (
          <>
            <label>
              {t('catalog_context_window')} {input(windowTokens, setWindowTokens, 'context-window')}
            </label>
            <label>
              {t('catalog_context_per_question')} {input(perQuestion, setPerQuestion, 'context-per-question')}
            </label>
          </>
        ) : null}
        <label>
          {t('catalog_context_long')}{' '}
          <select value={longContext} onChange={(event) => setLongContext((event.currentTarget as HTMLSelectElement).value as typeof longContext)}>
            <option value="automatic">{t('catalog_context_automatic')}</option>
            <option value="disabled">{t('catalog_context_disabled')}</option>
          </select>
        </label>
        {invalid ? <p class="failure">{t('catalog_context_invalid')}</p> : null}
        <div class="actions">
          <button type="submit" data-action="preview-context">
            {t('catalog_context_preview')}
          </button>
        </div>
      </form>
      {failure !== null ? <FailureView failure={failure} /> : null}
      {result !== null ? (
        <dl data-context-result>
          <Fact term={t('catalog_context_window')}>
            {t('value_with_note', { value: numberText(result['request_window_tokens']), note: tValue('catalog_context_source', result['request_source']) })}
          </Fact>
          <Fact term={t('catalog_context_per_question')}>
            {t('value_with_note', { value: numberText(result['per_question_window_tokens']), note: tValue('catalog_context_source', result['per_question_source']) })}
          </Fact>
          <Fact term={t('catalog_context_long')}>{result['corvatel_long_context_header'] === true ? t('yes') : t('no')}</Fact>
        </dl>
      ) : null}
    </section>
  );
}
