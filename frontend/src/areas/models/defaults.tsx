// A saved source's per-model defaults: for each model and fact, the value in effect, the saved intent and
// where the value comes from; edited defaults are saved through the source's compute change, keyed by
// the model's binding.
import { useState } from 'preact/hooks';

import type { Json } from '../../client/json';
import {
  type ComputeDefaults,
  type ComputeManagementSnapshot,
  type ComputeSource,
  type DefaultField,
  applyComputeSave,
  computeDefaults,
  previewComputeSaveV3,
} from '../../client/models';
import { CardHeading, FailureView } from '../../components/common';
import { DetailsFold } from '../../components/details-fold';
import { absent } from '../../format';
import { ReasoningEditor } from './capability-editor';
import { t } from '../../texts';
import { savedSourceChange } from './changes';
import { useRead } from './read';
import { type ReasoningCapability, capabilityProblem } from './rules';
import { SaveFlow, featureAheadText, sourceResourceNames } from './save-flow';
import { CapabilityView, ReasoningView, tokensText } from './model-facts';
import { ValueText } from './value-text';
import { useEditsClaim } from '../../unsaved-work';
import { useFeatureOff } from '../../client/features-off';

const flagFields = new Set(['tool', 'vision', 'streaming']);
const countFields = new Set(['context_tokens', 'max_output_tokens']);
const knownOrigins = new Set(['custom', 'preserved', 'unavailable', 'inferred', 'website_cache']);

export type DefaultChoice =
  | { intent: 'keep' }
  | { intent: 'custom'; text: string }
  | { intent: 'custom'; reasoning: ReasoningCapability }
  | { intent: 'follow_metadata' | 'preserve_saved' | 'follow_official' };

const reasoningKinds = new Set(['fixed', 'toggle', 'discrete', 'budget']);

// The reasoning control a custom default starts from: the provider's documented one, else the one in
// effect, else three effort levels.
export function reasoningStart(reference: Json | undefined, effective: Json | undefined): ReasoningCapability {
  for (const value of [reference, effective]) {
    const kind = typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as { kind?: unknown }).kind : undefined;
    if (typeof kind === 'string' && reasoningKinds.has(kind)) {
      return value as unknown as ReasoningCapability;
    }
  }
  return { kind: 'discrete', parameter: 'reasoning_effort', profiles: ['low', 'medium', 'high'], default_profile: 'medium' };
}

// The preference one choice saves: undefined when it saves none (kept), null when its value does not read.
// A custom reasoning control is held to the model's output limit when one is known.
export function preferenceOf(field: string, choice: DefaultChoice, view: DefaultField, maxOutputTokens: number | null = null): Json | undefined | null {
  switch (choice.intent) {
    case 'keep':
      return undefined;
    case 'follow_metadata':
    case 'preserve_saved':
      return { intent: choice.intent };
    case 'follow_official': {
      const locator = (view as { locator?: Json }).locator;
      return locator === null || locator === undefined ? null : { intent: 'follow_official', locator };
    }
    case 'custom':
      if ('reasoning' in choice) {
        if (field !== 'native_reasoning' || capabilityProblem(choice.reasoning, maxOutputTokens) !== null) return null;
        return { intent: 'custom', value: choice.reasoning as unknown as Json };
      }
      if (flagFields.has(field)) return choice.text === 'yes' || choice.text === 'no' ? { intent: 'custom', value: choice.text === 'yes' } : null;
      if (countFields.has(field)) return /^[1-9][0-9]{0,9}$/.test(choice.text) ? { intent: 'custom', value: Number(choice.text) } : null;
      return null;
  }
}

// The output limit a custom reasoning budget is held to: the one being set now when it reads, else the
// one in effect.
function maxOutputOf(choice: DefaultChoice | undefined, view: DefaultField | undefined): number | null {
  if (choice !== undefined && choice.intent === 'custom' && 'text' in choice && /^[1-9][0-9]{0,9}$/.test(choice.text)) return Number(choice.text);
  const effective = view?.effective_value;
  return typeof effective === 'number' ? effective : null;
}

// The value in effect for one fact, as the page words it.
function EffectiveValue({ field, value }: { field: string; value: Json | undefined }) {
  if (field === 'native_reasoning') return <ReasoningView value={value} />;
  if (flagFields.has(field)) return <CapabilityView value={value} />;
  if (countFields.has(field)) return <>{tokensText(value) ?? absent}</>;
  return value === null || value === undefined ? <>{absent}</> : <DetailsFold lines={[[t('models_fact_value'), value]]} />;
}

// The name a model's defaults are headed by: the source's name for the model, found by its binding or by its
// catalogue configuration; a model the source no longer lists is said to be so.
export function defaultsModelName(source: ComputeSource, model: { binding_id: string; model_configuration_id: string | null }): string {
  const models = source.models ?? [];
  const found =
    models.find((entry) => entry.binding_id === model.binding_id) ??
    models.find((entry) => model.model_configuration_id !== null && entry.catalog_configuration_id === model.model_configuration_id);
  return found?.display_name ?? t('models_defaults_unlisted_model');
}

export function DefaultsSection({ snapshot, source }: { snapshot: ComputeManagementSnapshot; source: ComputeSource }) {
  const defaults = useRead(() => computeDefaults(source.source_id), [source.source_id]);
  return (
    <section class="card" id="source-defaults">
      <CardHeading text={t('models_defaults_heading')} />
      {defaults.state.kind === 'loading' ? <p>{t('loading')}</p> : null}
      {defaults.state.kind === 'failed' ? <FailureView failure={defaults.state.failure} /> : null}
      {defaults.state.kind === 'ready'
        ? defaults.state.value.models.map((model) => (
            <ModelDefaults
              key={model.binding_id}
              snapshot={snapshot}
              source={source}
              defaults={defaults.state.kind === 'ready' ? defaults.state.value : (null as never)}
              model={model}
              name={defaultsModelName(source, model)}
              reload={defaults.reload}
            />
          ))
        : null}
    </section>
  );
}

function ModelDefaults(props: {
  snapshot: ComputeManagementSnapshot;
  source: ComputeSource;
  defaults: ComputeDefaults;
  model: ComputeDefaults['models'][number];
  name: string;
  reload: () => void;
}) {
  const { snapshot, source, defaults, model, name, reload } = props;
  const [choices, setChoices] = useState<Record<string, DefaultChoice> | null>(null);
  const [saving, setSaving] = useState(false);
  useEditsClaim(choices !== null, choices, { text: 'work_model_defaults', name });
  const defaultsOff = useFeatureOff('model_defaults');
  const entries = Object.entries(model.fields).filter((entry): entry is [string, DefaultField] => entry[1] !== undefined);
  const preferences: Record<string, Json> = {};
  let unreadable = false;
  const outputLimit = maxOutputOf(choices?.['max_output_tokens'], model.fields['max_output_tokens']);
  const reasoningChoice = choices?.['native_reasoning'];
  const reasoningProblem =
    reasoningChoice !== undefined && 'reasoning' in reasoningChoice ? capabilityProblem(reasoningChoice.reasoning, outputLimit) : null;
  for (const [field, view] of entries) {
    const preference = preferenceOf(field, choices?.[field] ?? { intent: 'keep' }, view, outputLimit);
    if (preference === null) unreadable = true;
    else if (preference !== undefined) preferences[field] = preference;
  }
  const changed = Object.keys(preferences).length > 0;
  const change = () => ({
    ...savedSourceChange(snapshot, source, []),
    expected_revisions: defaults.revisions ?? snapshot.revisions,
  });
  return (
    <div class="defaults-model" data-binding={model.binding_id}>
      <h3 data-id={model.binding_id}>
        <span data-supplied>{name}</span>
      </h3>
      {entries.length === 0 ? <p>{t('models_defaults_none')}</p> : null}
      <table hidden={entries.length === 0}>
        <thead>
          <tr>
            <th scope="col">{t('models_defaults_column_field')}</th>
            <th scope="col">{t('models_defaults_column_value')}</th>
            <th scope="col">{t('models_defaults_column_intent')}</th>
            <th scope="col">{t('models_defaults_column_origin')}</th>
            {choices !== null ? <th scope="col">{t('models_defaults_column_choice')}</th> : null}
          </tr>
        </thead>
        <tbody>
          {entries.map(([field, view]) => (
            <tr key={field} data-field={field}>
              <th scope="row">
                <ValueText prefix="models_default_field" value={field} />
              </th>
              <td data-effective>
                <EffectiveValue field={field} value={view.effective_value} />
              </td>
              <td>
                <ValueText prefix="models_default_intent" value={view.intent} />
              </td>
              <td>{knownOrigins.has(view.origin) ? <ValueText prefix="models_default_origin" value={view.origin} /> : t('models_default_origin_bundled')}</td>
              {choices !== null ? (
                <td>
                  <select
                    data-choice={field}
                    value={(choices[field] ?? { intent: 'keep' }).intent}
                    onChange={(event) => {
                      const intent = (event.currentTarget as HTMLSelectElement).value as DefaultChoice['intent'];
                      const custom: DefaultChoice =
                        field === 'native_reasoning'
                          ? { intent: 'custom', reasoning: reasoningStart(model.native_reasoning_reference, view.effective_value) }
                          : { intent: 'custom', text: '' };
                      setChoices({ ...choices, [field]: intent === 'custom' ? custom : ({ intent } as DefaultChoice) });
                    }}
                  >
                    <option value="keep">{t('models_default_keep')}</option>
                    <option value="custom">{t('models_default_intent_custom')}</option>
                    <option value="follow_metadata">{t('models_default_intent_follow_metadata')}</option>
                    <option value="preserve_saved">{t('models_default_intent_preserve_saved')}</option>
                    {(view as { locator?: Json }).locator ? <option value="follow_official">{t('models_default_intent_follow_official')}</option> : null}
                  </select>
                  {choices[field]?.intent === 'custom' ? (
                    field === 'native_reasoning' && 'reasoning' in (choices[field] as DefaultChoice) ? (
                      <div class="reasoning-default" data-custom={field}>
                        <ReasoningEditor
                          value={(choices[field] as { reasoning: ReasoningCapability }).reasoning}
                          onChange={(reasoning) => setChoices({ ...choices, [field]: { intent: 'custom', reasoning } })}
                        />
                        {reasoningProblem !== null ? (
                          <p class="field-problem" data-problem={reasoningProblem}>
                            {t(`models_capability_${reasoningProblem}`)} <span data-supplied>{name}</span>
                          </p>
                        ) : null}
                      </div>
                    ) : flagFields.has(field) ? (
                      <select
                        data-custom={field}
                        value={(choices[field] as { text: string }).text}
                        onChange={(event) => setChoices({ ...choices, [field]: { intent: 'custom', text: (event.currentTarget as HTMLSelectElement).value } })}
                      >
                        <option value="">{t('models_option_choose')}</option>
                        <option value="yes">{t('yes')}</option>
                        <option value="no">{t('no')}</option>
                      </select>
                    ) : (
                      <input
                        inputMode="numeric"
                        data-custom={field}
                        value={(choices[field] as { text: string }).text}
                        onInput={(event) => setChoices({ ...choices, [field]: { intent: 'custom', text: (event.currentTarget as HTMLInputElement).value } })}
                      />
                    )
                  ) : null}
                </td>
              ) : null}
            </tr>
          ))}
        </tbody>
      </table>
      {model.native_reasoning_reference !== undefined && model.native_reasoning_reference !== null ? (
        <p data-reasoning-reference>
          {t('models_defaults_reference')} <ReasoningView value={model.native_reasoning_reference} />
        </p>
      ) : null}
      {defaultsOff && choices === null && entries.length > 0 ? (
        <p class="hint" data-feature-off="model_defaults">
          {t(featureAheadText.model_defaults)}
        </p>
      ) : null}
      {choices === null && entries.length > 0 ? (
        <button type="button" data-action="edit-defaults" onClick={() => setChoices({})}>
          {t('models_defaults_edit')}
        </button>
      ) : null}
      {choices !== null && !saving ? (
        <div class="actions">
          <button type="button" class="primary" data-action="preview-defaults" data-default-action disabled={!changed || unreadable} onClick={() => setSaving(true)}>
            {t('models_preview_change')}
          </button>
          <button type="button" onClick={() => setChoices(null)}>
            {t('cancel')}
          </button>
        </div>
      ) : null}
      {saving ? (
        <SaveFlow
          change={{ text: 'tracker_model_defaults', name }}
          feature="model_defaults"
          names={sourceResourceNames(source)}
          makePreview={() => previewComputeSaveV3(change(), { [model.binding_id]: preferences }, null)}
          apply={applyComputeSave}
          onDone={() => {
            setChoices(null);
            reload();
          }}
          onCancel={() => setSaving(false)}
        />
      ) : null}
    </div>
  );
}
