// What the page knows how to say about a model: its capabilities as labelled values, its token limits, its
// reasoning control in words, and the members of a directory record it has labels for. A value that is not
// known reads "—" with the reason; members the page has no label for go under the collapsed Details.
import { Fragment } from 'preact';
import type { ComponentChildren } from 'preact';

import { type Json, LosslessNumber, numberText } from '../../client/json';
import { DetailsFold } from '../../components/details-fold';
import { SuppliedLink, externalLink } from '../../components/supplied-link';
import { absent, formatDate, formatNumber, isCalendarDay } from '../../format';
import { type TextKey, t, tValue } from '../../texts';
import { ValueText } from './value-text';

type JsonRecord = { [member: string]: Json };

export function isJsonRecord(value: Json | undefined): value is JsonRecord {
  return typeof value === 'object' && value !== null && !Array.isArray(value) && !(value instanceof LosslessNumber);
}

// "—" with why there is no value, in small print.
export function Absent({ reason }: { reason: TextKey }) {
  return (
    <>
      {absent} <small class="muted">{t(reason)}</small>
    </>
  );
}

// A token count in full with its unit: "200,000 tokens".
export function tokensText(value: Json | undefined): string | null {
  if (typeof value !== 'number' && !(value instanceof LosslessNumber)) return null;
  return t('views_tokens', { count: formatNumber(value, 0) });
}

function count(value: Json | undefined): string {
  return typeof value === 'number' || value instanceof LosslessNumber ? formatNumber(value, 0) : absent;
}

// A native reasoning control in words: "Levels low, medium, high; default medium". Null when the value is
// not a control the page knows; the parameter it is sent as is left to `reasoningParameter`.
export function reasoningText(value: Json | undefined): string | null {
  if (!isJsonRecord(value) || typeof value['kind'] !== 'string') return null;
  const profile = (name: Json | undefined) => (typeof name === 'string' ? tValue('models_profile', name) : absent);
  switch (value['kind']) {
    case 'fixed':
      return t('models_reasoning_text_fixed', { profile: profile(value['profile']) });
    case 'toggle':
      return t('models_reasoning_text_toggle');
    case 'discrete': {
      const profiles = Array.isArray(value['profiles']) ? value['profiles'].map(profile) : [];
      const levels = t('models_reasoning_text_discrete', { profiles: profiles.join(t('models_list_separator')) });
      const fallback = value['default_profile'];
      return typeof fallback === 'string' ? `${levels}${t('models_reasoning_text_default', { profile: profile(fallback) })}` : levels;
    }
    case 'budget':
      return t('models_reasoning_text_budget', {
        minimum: count(value['minimum_tokens']),
        maximum: count(value['maximum_tokens']),
        step: count(value['step_tokens']),
      });
    default:
      return null;
  }
}

// The request parameter a reasoning control is sent as, when it has one.
export function reasoningParameter(value: Json | undefined): string | null {
  return isJsonRecord(value) && typeof value['parameter'] === 'string' ? value['parameter'] : null;
}

// A reasoning control as the page shows it: its words, and under Details the request parameter it is sent
// as. A control of a kind the page does not know keeps its members in the Details.
export function ReasoningView({ value, none = 'models_fact_no_reasoning' }: { value: Json | undefined; none?: TextKey }) {
  if (value === null || value === undefined) return <Absent reason={none} />;
  const words = reasoningText(value);
  if (words === null) return <DetailsFold record={value} open />;
  const parameter = reasoningParameter(value);
  return (
    <>
      {words}
      {parameter !== null ? <DetailsFold lines={[[t('models_reasoning_parameter'), parameter]]} /> : null}
    </>
  );
}

// A capability as the reference data states it ({state, evidence_kind}) or as a plain yes or no.
export function CapabilityView({ value }: { value: Json | undefined }) {
  if (typeof value === 'boolean') return <>{value ? t('models_fact_supported') : t('models_fact_unsupported')}</>;
  if (!isJsonRecord(value) || typeof value['state'] !== 'string') return <Absent reason="models_fact_not_stated" />;
  const evidence = typeof value['evidence_kind'] === 'string' && value['evidence_kind'] !== 'none' ? value['evidence_kind'] : null;
  const state = value['state'];
  const unknown = state === 'unknown';
  return (
    <>
      {unknown ? absent : <ValueText prefix="models_capability_state" value={state} />}
      {unknown || evidence !== null ? (
        <>
          {' '}
          <small class="muted">{evidence !== null ? <ValueText prefix="models_evidence" value={evidence} /> : t('models_fact_no_evidence')}</small>
        </>
      ) : null}
    </>
  );
}

function TokensView({ value }: { value: Json | undefined }) {
  const text = tokensText(value);
  return text === null ? <Absent reason="models_fact_not_published" /> : <>{text}</>;
}

// How each member the page knows is shown.
// A version is often a day ("2026-12-10"); such a one reads as the page writes every date.
type Shown = 'text' | 'version' | 'tokens' | 'capability' | 'reasoning' | 'date' | 'link';

const knownMembers: Record<string, { label: TextKey; shown: Shown }> = {
  display_name: { label: 'models_fact_name', shown: 'text' },
  publisher: { label: 'models_fact_publisher', shown: 'text' },
  publisher_id: { label: 'models_fact_publisher', shown: 'text' },
  provider: { label: 'models_fact_provider', shown: 'text' },
  data_version: { label: 'models_fact_data_version', shown: 'version' },
  tool: { label: 'models_capability_tool', shown: 'capability' },
  vision: { label: 'models_capability_vision', shown: 'capability' },
  streaming: { label: 'models_capability_streaming', shown: 'capability' },
  context_tokens: { label: 'models_default_field_context_tokens', shown: 'tokens' },
  max_output_tokens: { label: 'models_default_field_max_output_tokens', shown: 'tokens' },
  native_reasoning: { label: 'models_default_field_native_reasoning', shown: 'reasoning' },
  url: { label: 'models_fact_address', shown: 'link' },
  locator: { label: 'models_fact_address', shown: 'link' },
  docs: { label: 'models_fact_documentation', shown: 'link' },
  documentation: { label: 'models_fact_documentation', shown: 'link' },
  homepage: { label: 'models_fact_homepage', shown: 'link' },
  retrieved: { label: 'models_fact_retrieved', shown: 'date' },
};

function MemberValue({ shown, value }: { shown: Shown; value: Json | undefined }): ComponentChildren {
  switch (shown) {
    case 'tokens':
      return <TokensView value={value} />;
    case 'capability':
      return <CapabilityView value={value} />;
    case 'reasoning':
      return <ReasoningView value={value} />;
    case 'version':
      if (isCalendarDay(value)) return formatDate(value);
      return value === null || value === undefined ? absent : <span data-supplied>{typeof value === 'string' ? value : numberText(value)}</span>;
    case 'date':
      return typeof value === 'string' && formatDate(value) !== absent ? formatDate(value) : <span data-supplied>{String(value ?? absent)}</span>;
    case 'link':
      return externalLink(value) !== null ? <SuppliedLink url={value as string} /> : <span data-supplied>{String(value ?? absent)}</span>;
    default:
      return value === null || value === undefined ? absent : <span data-supplied>{typeof value === 'string' ? value : numberText(value)}</span>;
  }
}

// The members of a record the page has labels for, in the order they came, then the others in the Details
// (open when the page could label none of them).
export function KnownFacts({ value, leave = [] }: { value: Json; leave?: readonly string[] }) {
  if (value === null) return <Absent reason="models_fact_no_record" />;
  if (!isJsonRecord(value)) return <DetailsFold lines={[[t('models_fact_value'), value]]} open />;
  const known = Object.keys(value).filter((member) => Object.hasOwn(knownMembers, member) && !leave.includes(member));
  return (
    <>
      {known.length > 0 ? (
        <dl class="model-facts">
          {known.map((member) => {
            const view = knownMembers[member] as { label: TextKey; shown: Shown };
            return (
              <Fragment key={member}>
                <dt>{t(view.label)}</dt>
                <dd data-fact={member}>
                  <MemberValue shown={view.shown} value={value[member]} />
                </dd>
              </Fragment>
            );
          })}
        </dl>
      ) : null}
      <DetailsFold record={value} known={[...known, ...leave]} open={known.length === 0} />
    </>
  );
}

// The reference view of a model: what the catalogue's reference data says of it. Its identity and revision
// are for support, in the Details.
export function ReferenceView({ model }: { model: Json }) {
  if (!isJsonRecord(model)) return <p class="muted">{t('models_fact_no_reference')}</p>;
  const snapshots = Array.isArray(model['rating_snapshots']) ? model['rating_snapshots'].filter(isJsonRecord) : [];
  const convention = model['native_render_convention'];
  return (
    <>
      <dl class="model-facts" data-reference-facts>
        <dt>{t('models_fact_name')}</dt>
        <dd data-supplied>{String(model['display_name'] ?? absent)}</dd>
        <dt>{t('models_fact_publisher')}</dt>
        <dd data-supplied>{String(model['publisher_id'] ?? absent)}</dd>
        <dt>{t('models_fact_data_version')}</dt>
        <dd data-supplied>{String(model['data_version'] ?? absent)}</dd>
        {(['tool', 'vision', 'streaming'] as const).map((capability) => (
          <Fragment key={capability}>
            <dt>{t(`models_capability_${capability}`)}</dt>
            <dd data-fact={capability}>
              <CapabilityView value={model[capability]} />
            </dd>
          </Fragment>
        ))}
        <dt>{t('models_default_field_context_tokens')}</dt>
        <dd data-fact="context_tokens">
          <TokensView value={model['context_tokens']} />
        </dd>
        <dt>{t('models_default_field_max_output_tokens')}</dt>
        <dd data-fact="max_output_tokens">
          <TokensView value={model['max_output_tokens']} />
        </dd>
        <dt>{t('models_default_field_native_reasoning')}</dt>
        <dd data-fact="native_reasoning">
          <ReasoningView value={model['native_reasoning']} />
          {typeof convention === 'string' ? (
            <>
              {' '}
              <small class="muted">
                {t('models_fact_render_convention')} <code data-supplied>{convention}</code>
              </small>
            </>
          ) : null}
        </dd>
        <dt>{t('models_fact_ratings')}</dt>
        <dd data-fact="rating_snapshots">
          {snapshots.length === 0
            ? t('models_fact_no_ratings')
            : snapshots.map((snapshot) => t('models_fact_rating_version', { version: String(snapshot['version'] ?? absent) })).join(t('models_list_separator'))}
        </dd>
      </dl>
      <DetailsFold
        lines={[
          [t('models_fact_configuration_id'), model['model_configuration_id']],
          [t('models_fact_revision'), model['model_revision']],
          ...snapshots.map((snapshot): readonly [string, unknown] => [t('models_fact_rating_digest', { version: String(snapshot['version'] ?? '') }), snapshot['digest']]),
        ]}
        record={model}
        known={[...referenceMembers]}
      />
    </>
  );
}

const referenceMembers = [
  'model_configuration_id',
  'model_revision',
  'display_name',
  'publisher_id',
  'data_version',
  'tool',
  'vision',
  'streaming',
  'context_tokens',
  'max_output_tokens',
  'native_reasoning',
  'native_render_convention',
  'rating_snapshots',
] as const;
