// The facts a user declares for one model of a connection: tools, images, streaming, the context and
// output sizes, and the native reasoning control. Every edited fact becomes "user_declared".
import type { CapabilityDeclaration } from '../../catalog-models';
import { t } from '../../texts';
import type { ReasoningCapability } from './rules';

function declared<T>(value: T) {
  return { value, basis: 'user_declared' as const };
}

function count(text: string): number {
  return /^[0-9]{1,10}$/.test(text) ? Number(text) : Number.NaN;
}

const reasoningKinds: ReasoningCapability['kind'][] = ['fixed', 'toggle', 'discrete', 'budget'];

function reasoningOfKind(kind: ReasoningCapability['kind'], before: ReasoningCapability): ReasoningCapability {
  const parameter = 'parameter' in before ? before.parameter : 'reasoning_effort';
  switch (kind) {
    case 'fixed':
      return { kind, profile: 'provider-default' };
    case 'toggle':
      return { kind, parameter };
    case 'discrete':
      return { kind, parameter, profiles: ['low', 'medium', 'high'], default_profile: 'medium' };
    case 'budget':
      return { kind, parameter, minimum_tokens: 1024, maximum_tokens: 8192, step_tokens: 1024 };
  }
}

export function CapabilityEditor(props: {
  declaration: CapabilityDeclaration;
  onChange: (declaration: CapabilityDeclaration) => void;
}) {
  const { declaration, onChange } = props;
  const reasoning = declaration.native_reasoning.value as ReasoningCapability;
  const set = (change: Partial<CapabilityDeclaration>) => onChange({ ...declaration, ...change });
  const setReasoning = (value: ReasoningCapability) => set({ native_reasoning: declared(value as never) });
  const flag = (name: 'tool' | 'vision' | 'streaming', label: string) => (
    <label>
      <input
        type="checkbox"
        data-fact={name}
        checked={declaration[name].value}
        onChange={(event) => set({ [name]: declared((event.currentTarget as HTMLInputElement).checked) })}
      />
      {label}
    </label>
  );
  const number = (name: 'context_tokens' | 'max_output_tokens', label: string) => (
    <label>
      {label}
      <input
        inputMode="numeric"
        data-fact={name}
        value={String(declaration[name].value)}
        onInput={(event) => set({ [name]: declared(count((event.currentTarget as HTMLInputElement).value)) })}
      />
    </label>
  );
  return (
    <div class="capability-editor">
      {flag('tool', t('models_capability_tool'))}
      {flag('vision', t('models_capability_vision'))}
      {flag('streaming', t('models_capability_streaming'))}
      {number('context_tokens', t('models_capability_context'))}
      {number('max_output_tokens', t('models_capability_max_output'))}
      <ReasoningEditor value={reasoning} onChange={setReasoning} />
    </div>
  );
}

// The native reasoning control of one model: its kind and the members of that kind.
export function ReasoningEditor({ value: reasoning, onChange: setReasoning }: { value: ReasoningCapability; onChange: (value: ReasoningCapability) => void }) {
  return (
    <>
      <label>
        {t('models_capability_reasoning')}
        <select
          data-fact="reasoning-kind"
          value={reasoning.kind}
          onChange={(event) =>
            setReasoning(reasoningOfKind((event.currentTarget as HTMLSelectElement).value as ReasoningCapability['kind'], reasoning))
          }
        >
          {reasoningKinds.map((kind) => (
            <option key={kind} value={kind}>
              {t(`models_reasoning_${kind}`)}
            </option>
          ))}
        </select>
      </label>
      {reasoning.kind === 'discrete' ? (
        <>
          <label>
            {t('models_reasoning_profiles')}
            <input
              data-fact="profiles"
              value={reasoning.profiles.join(', ')}
              onInput={(event) =>
                setReasoning({
                  ...reasoning,
                  profiles: (event.currentTarget as HTMLInputElement).value
                    .split(',')
                    .map((profile) => profile.trim())
                    .filter((profile) => profile !== ''),
                })
              }
            />
          </label>
          <label>
            {t('models_reasoning_default')}
            <input
              data-fact="default-profile"
              value={reasoning.default_profile ?? ''}
              onInput={(event) => {
                const value = (event.currentTarget as HTMLInputElement).value.trim();
                setReasoning({ ...reasoning, default_profile: value === '' ? null : value });
              }}
            />
          </label>
        </>
      ) : null}
      {reasoning.kind === 'budget' ? (
        <>
          {(['minimum_tokens', 'maximum_tokens', 'step_tokens'] as const).map((member) => (
            <label key={member}>
              {t(`models_reasoning_${member}`)}
              <input
                inputMode="numeric"
                data-fact={member}
                value={String(reasoning[member])}
                onInput={(event) => setReasoning({ ...reasoning, [member]: count((event.currentTarget as HTMLInputElement).value) })}
              />
            </label>
          ))}
        </>
      ) : null}
    </>
  );
}
