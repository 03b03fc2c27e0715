// The fields a new service and a context preview both ask for: the endpoint, and where a model is named, the
// model and the wire protocol it is spoken in. Each form keeps the values; the group only draws them, its
// fields marked `<prefix>-endpoint`, `<prefix>-model`.
import { t } from '../../../texts';

export type Wire = 'kestrion' | 'openai_decisions';

export interface ConnectionValues {
  endpoint: string;
  model: string;
  wire: Wire;
}

export function ConnectionFields(props: {
  prefix: string;
  values: ConnectionValues;
  withModel: boolean;
  change: (next: Partial<ConnectionValues>) => void;
}) {
  const { prefix, values, withModel, change } = props;
  const input = (key: 'endpoint' | 'model') => (
    <input
      type="text"
      data-field={`${prefix}-${key}`}
      value={values[key]}
      onInput={(event) => change({ [key]: (event.currentTarget as HTMLInputElement).value })}
    />
  );
  return (
    <>
      <label>
        {t('catalog_service_endpoint')} {input('endpoint')}
      </label>
      {withModel ? (
        <>
          <label>
            {t('catalog_service_model')} {input('model')}
          </label>
          <label>
            {t('catalog_context_wire')}{' '}
            <select
              data-field={`${prefix}-wire`}
              value={values.wire}
              onChange={(event) => change({ wire: (event.currentTarget as HTMLSelectElement).value as Wire })}
            >
              <option value="kestrion" data-supplied>
                Kestrion
              </option>
              <option value="openai_decisions" data-supplied>
                OpenAI Decisions
              </option>
            </select>
          </label>
        </>
      ) : null}
    </>
  );
}
