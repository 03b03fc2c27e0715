// The models a connection option offers in the custom API connection form: the option's own known models
// and those the metadata catalogue binds at the option's preferred endpoint, each with the capabilities
// to prefill. Plain data in, plain data out (the JSON of the connection options result); no page access.

const defaultContextTokens = 200000;
const defaultMaxOutputTokens = 32768;

export interface Declared<T> {
  value: T;
  basis: 'user_declared';
}

export type NativeReasoning =
  | { kind: 'toggle'; parameter: string }
  | { kind: 'fixed'; profile: string }
  | { kind: 'discrete'; parameter: string; profiles: string[]; default_profile: string | null };

export interface CapabilityDeclaration {
  tool: Declared<boolean>;
  vision: Declared<boolean>;
  streaming: Declared<boolean>;
  context_tokens: Declared<number>;
  max_output_tokens: Declared<number>;
  native_reasoning: Declared<NativeReasoning>;
}

// What the page reads of the catalogue and the option; everything may be missing in a reply.
export interface KnownNumber {
  state?: string;
  value?: number | null;
}

export interface CanonicalModel {
  model_key: string;
  display_name: string;
  upstream_ids?: string[] | null;
  context_tokens?: KnownNumber | null;
  max_output_tokens?: KnownNumber | null;
  modalities?: Record<string, string | undefined> | null;
  capabilities?: Record<string, string | undefined> | null;
  reasoning?: { kind?: string; profiles?: string[] | null; default?: string | null; note?: string | null } | null;
}

export interface CapabilityOverrides {
  tool?: boolean | null;
  vision?: boolean | null;
  streaming?: boolean | null;
  context_tokens?: number | null;
  max_output_tokens?: number | null;
}

export interface CatalogInterface {
  interface_key: string;
  protocol: string;
  base_url?: string | null;
  request_path?: string | null;
}

export interface AccessProduct {
  product_key: string;
  interfaces?: CatalogInterface[] | null;
  documented_upstream_model_ids?: string[] | null;
}

export interface EndpointBinding {
  product_key: string;
  model_key: string;
  upstream_model_id: string;
  lifecycle?: string | null;
  interface_candidates?: string[] | null;
  capability_overrides?: CapabilityOverrides | null;
}

export interface ModelCatalog {
  access_products?: AccessProduct[] | null;
  canonical_models?: CanonicalModel[] | null;
  endpoint_bindings?: EndpointBinding[] | null;
}

export interface OptionEndpoint {
  base_url: string;
  request_path: string;
  protocol: string;
  stable_preference: number;
}

export interface ConnectionOption {
  connection_option_id?: string;
  known_models?: Record<string, string> | null;
  endpoints?: OptionEndpoint[] | null;
}

export interface CatalogModelEntry {
  upstream_model_id: string;
  display_name: string;
  source: 'built_in' | 'product_metadata';
  capability_prefill?: CapabilityDeclaration;
}

export interface FormModel {
  upstream_model_id: string;
  display_name: string;
  capabilities: CapabilityDeclaration | null;
}

// The catalogue names its interface protocols apart from the option's endpoint protocols.
const catalogProtocolOf: Record<string, string> = {
  chat_completions: 'openai-chat',
  messages: 'anthropic-messages',
  responses: 'openai-responses',
};

const discreteKinds = new Set([
  'discrete',
  'discrete-or-budget',
  'discrete-fixed-on',
  'toggle-plus-discrete',
  'adaptive-fixed-on',
]);
const fixedOnKinds = new Set(['discrete-fixed-on', 'fixed-on', 'adaptive-fixed-on']);

export function endpointAddress(baseUrl: string, requestPath: string): string {
  return `${baseUrl.replace(/\/+$/, '')}/${requestPath.replace(/^\/+/, '')}`;
}

function declared<T>(value: T): Declared<T> {
  return { value, basis: 'user_declared' };
}

function toggle(parameter: string): NativeReasoning {
  return { kind: 'toggle', parameter };
}

export function defaultDeclaration(): CapabilityDeclaration {
  return {
    tool: declared(true),
    vision: declared(false),
    streaming: declared(true),
    context_tokens: declared(defaultContextTokens),
    max_output_tokens: declared(defaultMaxOutputTokens),
    native_reasoning: declared(toggle('enable_thinking')),
  };
}

// A whole number above 0 that a double holds exactly.
function usable(number: unknown): number is number {
  return typeof number === 'number' && Number.isSafeInteger(number) && number > 0;
}

function isSet<T>(value: T | null | undefined): value is T {
  return value !== undefined && value !== null;
}

function flag(override: boolean | null | undefined, state: string | undefined, fallback: boolean): boolean {
  if (isSet(override)) return override;
  if (state === 'supported') return true;
  if (state === 'unsupported') return false;
  return fallback;
}

function nativeReasoning(hint: CanonicalModel['reasoning'], productKey: string): NativeReasoning {
  const kind = hint?.kind ?? '';
  const profiles = (hint?.profiles ?? []).filter((profile) => profile !== 'ultra');
  if (discreteKinds.has(kind) && profiles.length > 0 && profiles[0] !== 'provider-default') {
    const preferred = hint?.default;
    return {
      kind: 'discrete',
      parameter: kind === 'adaptive-fixed-on' ? 'claude_adaptive_effort' : 'reasoning_effort',
      profiles,
      default_profile: isSet(preferred) && profiles.includes(preferred) ? preferred : null,
    };
  }
  if (fixedOnKinds.has(kind)) return { kind: 'fixed', profile: 'provider-default' };
  if (kind === 'unsupported') return { kind: 'fixed', profile: 'non-thinking' };
  if (kind === 'toggle' && productKey === 'deepseek-platform') return toggle('deepseek_thinking');
  return toggle('enable_thinking');
}

// The capability declaration a canonical model gives at one binding (overrides and product key may be
// absent).
export function prefill(
  model: CanonicalModel,
  overrides: CapabilityOverrides | null = null,
  productKey = '',
): CapabilityDeclaration {
  const over = overrides ?? {};
  const contextWanted = isSet(over.context_tokens) ? over.context_tokens : model.context_tokens?.value;
  const context = usable(contextWanted) ? contextWanted : defaultContextTokens;
  const outputWanted = isSet(over.max_output_tokens) ? over.max_output_tokens : model.max_output_tokens?.value;
  const maxOutput = Math.min(usable(outputWanted) ? outputWanted : defaultMaxOutputTokens, context);
  return {
    tool: declared(flag(over.tool, model.capabilities?.['tool'], true)),
    vision: declared(flag(over.vision, model.modalities?.['image_input'], false)),
    streaming: declared(flag(over.streaming, model.capabilities?.['streaming'], true)),
    context_tokens: declared(context),
    max_output_tokens: declared(maxOutput),
    native_reasoning: declared(nativeReasoning(model.reasoning, productKey)),
  };
}

function preferredEndpoint(endpoints: OptionEndpoint[] | null | undefined): OptionEndpoint | null {
  let preferred: OptionEndpoint | null = null;
  for (const endpoint of endpoints ?? []) {
    if (preferred === null || endpoint.stable_preference < preferred.stable_preference) preferred = endpoint;
  }
  return preferred;
}

function ordered(entries: CatalogModelEntry[]): CatalogModelEntry[] {
  const collator = new Intl.Collator();
  const rank = (entry: CatalogModelEntry) => (entry.source === 'built_in' ? 0 : 1);
  return entries.sort((a, b) => rank(a) - rank(b) || collator.compare(a.upstream_model_id, b.upstream_model_id));
}

function nonEmpty(text: unknown): text is string {
  return typeof text === 'string' && text !== '';
}

// The model list of a connection option; `catalog` may be null or undefined.
export function catalogModelList(
  option: ConnectionOption,
  catalog: ModelCatalog | null | undefined,
): CatalogModelEntry[] {
  const entries: CatalogModelEntry[] = Object.entries(option.known_models ?? {}).map(([id, name]) => ({
    upstream_model_id: id,
    display_name: name,
    source: 'built_in',
  }));
  const endpoint = preferredEndpoint(option.endpoints);
  if (endpoint === null || !catalog) return ordered(entries);

  const address = endpointAddress(endpoint.base_url, endpoint.request_path);
  const protocol = catalogProtocolOf[endpoint.protocol];
  const products = new Set<string>();
  const interfaces = new Set<string>();
  const matchedProducts: AccessProduct[] = [];
  for (const product of catalog.access_products ?? []) {
    for (const face of product.interfaces ?? []) {
      if (!nonEmpty(face.base_url) || !nonEmpty(face.request_path)) continue;
      if (face.protocol !== protocol || endpointAddress(face.base_url, face.request_path) !== address) continue;
      if (!products.has(product.product_key)) matchedProducts.push(product);
      products.add(product.product_key);
      interfaces.add(face.interface_key);
    }
  }

  const bindings = catalog.endpoint_bindings ?? [];
  const deprecated = new Set(
    bindings
      .filter((binding) => products.has(binding.product_key) && binding.lifecycle === 'deprecated')
      .map((binding) => binding.upstream_model_id),
  );
  const canonical = new Map<string, CanonicalModel>();
  for (const model of catalog.canonical_models ?? []) canonical.set(model.model_key, model);
  const byId = new Map(entries.map((entry) => [entry.upstream_model_id, entry]));
  const add = (entry: CatalogModelEntry) => {
    entries.push(entry);
    byId.set(entry.upstream_model_id, entry);
  };

  for (const binding of bindings) {
    if (!products.has(binding.product_key) || binding.lifecycle === 'deprecated') continue;
    if (!(binding.interface_candidates ?? []).some((key) => interfaces.has(key))) continue;
    const model = canonical.get(binding.model_key);
    const capabilities = model ? prefill(model, binding.capability_overrides, binding.product_key) : undefined;
    const existing = byId.get(binding.upstream_model_id);
    if (existing) {
      if (capabilities && !existing.capability_prefill) existing.capability_prefill = capabilities;
      continue;
    }
    const entry: CatalogModelEntry = {
      upstream_model_id: binding.upstream_model_id,
      display_name: model ? model.display_name : binding.upstream_model_id,
      source: 'product_metadata',
    };
    if (capabilities) entry.capability_prefill = capabilities;
    add(entry);
  }

  for (const product of matchedProducts) {
    for (const id of product.documented_upstream_model_ids ?? []) {
      if (deprecated.has(id) || byId.has(id)) continue;
      add({ upstream_model_id: id, display_name: id, source: 'product_metadata' });
    }
  }

  for (const entry of entries) {
    if (entry.capability_prefill) continue;
    const wanted = entry.upstream_model_id.toLowerCase();
    const model = (catalog.canonical_models ?? []).find((candidate) =>
      (candidate.upstream_ids ?? []).some((id) => id.toLowerCase() === wanted),
    );
    if (model) entry.capability_prefill = prefill(model);
  }
  return ordered(entries);
}

// The form's models after an option is chosen (`keep` false: the list replaces them) or after
// "Customize connection settings" (`keep` true: the models already there stay); new entries are appended
// in list order.
export function formModels(current: FormModel[], list: CatalogModelEntry[], keep: boolean): FormModel[] {
  const models = keep ? [...current] : [];
  const present = new Set(models.map((model) => model.upstream_model_id));
  for (const entry of list) {
    if (present.has(entry.upstream_model_id)) continue;
    present.add(entry.upstream_model_id);
    models.push({
      upstream_model_id: entry.upstream_model_id,
      display_name: entry.display_name,
      capabilities: entry.capability_prefill ?? defaultDeclaration(),
    });
  }
  return models;
}
