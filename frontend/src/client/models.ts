// The models area's commands: compute sources, API connections with their checks and saves, keys, key
// budgets, per-model defaults, prices, a source's network and the subscription proxy. Revisions stay as the
// desktop sent them (lossless numbers) and go back unchanged.
import type { ModelCatalog, OptionEndpoint } from '../catalog-models';
import { call } from './call';
import type { Json } from './json';

type Revision = number | import('./json').LosslessNumber;
type JsonObject = { [key: string]: Json };

export interface RevisionSet {
  target: Revision;
  dependencies?: Record<string, Revision>;
}

// ----- Sources -----

export interface DeclaredFact<T> {
  value?: T | null;
  basis: string;
}

export interface ManagedModel {
  model_ref: string;
  binding_id?: string | null;
  revision?: Revision;
  upstream_model_id: string;
  display_name: string;
  catalog_configuration_id?: string | null;
  membership?: string;
  capabilities?: Record<string, DeclaredFact<Json> | undefined>;
  presentation?: { billing_class?: string; availability?: string } | null;
}

export interface SourceTarget {
  scheme: string;
  authority: string;
  port?: number;
  request_path?: string;
  upstream_protocol?: string;
}

export interface ComputeSource {
  source_id: string;
  revision: Revision;
  display_name: string;
  provenance?: string;
  state?: string;
  connection_identity?: { access_kind?: string; connection_option_id?: string | null; product_label?: string | null };
  target?: SourceTarget | null;
  models?: ManagedModel[];
  keys?: ManagedKey[];
  // The controls the source offers, by name ("rename", "check", "keys", "network", ...).
  actions?: string[] | Record<string, Json>;
  [key: string]: unknown;
}

export interface ComputeManagementSnapshot {
  schema: string;
  revisions: RevisionSet;
  runtime_state?: string;
  sources: ComputeSource[];
  [key: string]: unknown;
}

export function computeManagementSnapshot() {
  return call<ComputeManagementSnapshot>('compute_management_snapshot', {});
}

// ----- Connection options -----

export interface CatalogProvenance {
  product_release: string;
  catalog_binding_id: string;
  release_sequence: Revision;
  connector_registry_digest: string;
  model_data_digest: string;
  cross_reference_digest: string;
}

export interface ConnectionOption {
  connection_option_id: string;
  display_name: string;
  endpoints: OptionEndpoint[];
  known_models?: Record<string, string>;
  request_model_ids?: Record<string, string[]>;
  authentication?: string;
  billing_class?: string;
  registered_check_available?: boolean;
  [key: string]: unknown;
}

export interface ConnectionOptions {
  schema: string;
  catalog: CatalogProvenance;
  options: ConnectionOption[];
  metadata_catalog?: ModelCatalog | null;
  [key: string]: unknown;
}

export function computeConnectionOptions(includeRequestModelIds: boolean) {
  return call<ConnectionOptions>('compute_connection_options', { includeRequestModelIds });
}

// ----- Protected inputs -----

export interface CandidateRef {
  candidate_ref: string;
  candidate_revision: Revision;
}

export interface ProtectedInputRegistration {
  input_candidate: CandidateRef;
  key_id?: string;
}

// The key text goes to the desktop once and is never kept by the page; the answer names it from then on.
export function registerProtectedModelInput(secret: string, sourceId: string | null) {
  return call<ProtectedInputRegistration>('register_protected_model_input', { secret, sourceId });
}

export function releaseProtectedModelInput(input: CandidateRef) {
  return call<null>('release_protected_model_input', { input });
}

// ----- Connection checks -----

export interface UserFact<T> {
  value: T | null;
  basis: 'user_declared' | 'unknown';
}

export interface UserModelDeclaration {
  upstream_model_id: string;
  display_name: string;
  catalog_configuration_id: string | null;
  membership: string;
  capabilities: {
    tool: UserFact<boolean>;
    vision: UserFact<boolean>;
    streaming: UserFact<boolean>;
    context_tokens: UserFact<number>;
    max_output_tokens: UserFact<number>;
    native_reasoning: UserFact<Json>;
  };
}

export interface RegisteredCheckRequest {
  inference_model_id: string | null;
  models: UserModelDeclaration[];
  connection_option_id: string;
  display_name?: string;
  expected_catalog: CatalogProvenance;
  candidate_ref?: string;
  lineage_ref: string;
  edit_revision: number;
  check_id: string;
  input_candidate: CandidateRef;
  existing_source_id?: string;
  expected_source_revision?: Revision;
}

export interface SavedCheckRequest {
  source_id: string;
  expected_source_revision: Revision;
  candidate_ref?: string;
  edit_revision: number;
  check_id: string;
}

// A typed draft: written by the form, member for member as the desktop registers it.
export type NativeCheckRequest = { draft: { [key: string]: unknown }; input_candidate?: CandidateRef };

export interface CheckIssue {
  code: string;
  message_key?: string;
  retryable?: boolean;
}

export interface CandidateView {
  candidate: CandidateRef;
  correlation?: JsonObject;
  display_name: string;
  existing_source_id?: string | null;
  validation?: { approval_operation: JsonObject; validation_ref: string; validation_revision: Revision | string } | null;
  models?: { model_ref: string; upstream_model_id: string; display_name: string; selectable?: boolean }[];
  input_state?: string;
  fact_state?: string;
  [key: string]: unknown;
}

// The five stages of a check, in order, each "passed"-like or failed as the daemon words it.
export interface ConnectionCheckView {
  candidate: CandidateView;
  target?: SourceTarget | null;
  reachability: string;
  authentication: string;
  directory: string;
  protocol: string;
  inference: string;
  observed_model_ids?: string[];
  checked_model_count?: number;
  invalid_model_count?: number;
  issues?: CheckIssue[];
  [key: string]: unknown;
}

export interface NetworkPolicy {
  mode: 'direct' | 'inherit' | 'manual';
  proxy_url?: string;
  no_proxy?: string;
}

export interface NetworkRouteView {
  mode: string;
  route: string;
  reason?: string | null;
  destination: string;
  state_revision?: string;
  failure?: Json;
}

export interface NetworkCheckEvidence {
  policy: NetworkPolicy;
  expected_network_revision: Revision;
  route: NetworkRouteView;
}

export interface ConnectionCheckViewV2 {
  check: ConnectionCheckView | null;
  network: NetworkCheckEvidence | null;
  failure: Json;
}

export interface NetworkEdit {
  expected_network_revision: Revision;
  policy: NetworkPolicy;
}

export function checkModelConnectionV2(request: { request: NativeCheckRequest; network_edit: NetworkEdit | null }) {
  return call<ConnectionCheckViewV2>('check_model_connection_v2', { request });
}

export function checkRegisteredModelConnectionV2(request: {
  request: RegisteredCheckRequest;
  network_edit: NetworkEdit | null;
}) {
  return call<ConnectionCheckViewV2>('check_registered_model_connection_v2', { request });
}

export function checkSavedModelConnectionV2(request: { request: SavedCheckRequest; network_edit: NetworkEdit | null }) {
  return call<ConnectionCheckViewV2>('check_saved_model_connection_v2', { request });
}

export function cancelModelConnectionCheck(checkId: string) {
  return call<null>('cancel_model_connection_check', { checkId });
}

// ----- Saves -----

export type KeyEdit =
  | { action: 'add'; input_candidate: CandidateRef }
  | { action: 'replace'; key_id: string; expected_generation: Revision; input_candidate: CandidateRef }
  | { action: 'remove'; key_id: string; expected_generation: Revision }
  | { action: 'set_enabled'; key_id: string; expected_generation: Revision; enabled: boolean }
  | { action: 'set_order'; key_ids: string[] };

// A saved source's key as the management snapshot shows it: never the key, only a hint to recognise it.
export interface ManagedKey {
  key_id: string;
  generation: Revision;
  fingerprint_hint: string;
  ordinal: number;
  enabled: boolean;
  model_statuses?: Json[];
}

export interface ManagementChange {
  schema: string;
  subject: { kind: 'candidate'; candidate: CandidateRef } | { kind: 'saved_source'; source_id: string };
  expected_revisions: RevisionSet;
  selected_model_refs: string[];
  intent: string;
  key_edits?: KeyEdit[];
  validation?: JsonObject;
  edit?: JsonObject;
}

export interface SavePreview {
  candidate?: CandidateRef;
  validation?: JsonObject;
  spec: JsonObject;
  accept_digest: string;
  expected_revisions: RevisionSet;
  changes: { resource_kind: string; resource_id: string; action: string }[];
  affected_plan_refs?: string[];
}

export type DefaultPreferences = JsonObject;

export function previewComputeSave(change: ManagementChange) {
  return call<SavePreview>('preview_compute_save', { change });
}

export function previewComputeSaveV3(change: ManagementChange, defaultPreferences: DefaultPreferences, apiLink: Json) {
  return call<SavePreview>('preview_compute_save_v3', { change, defaultPreferences, apiLink });
}

export function previewComputeSaveV4(
  change: ManagementChange,
  defaultPreferences: DefaultPreferences,
  networkEdit: NetworkEdit,
) {
  return call<SavePreview>('preview_compute_save_v4', { change, defaultPreferences, networkEdit });
}

export interface OperationReference {
  operation_id: string;
  state?: string;
  sequence?: Revision;
  cancellable?: boolean;
  [key: string]: unknown;
}

export interface ApplyRequest {
  spec: JsonObject;
  accept_digest: string;
  expected_revisions: RevisionSet;
  idempotency_key: string;
}

export interface SaveAccepted {
  result: JsonObject;
  operation: OperationReference;
}

export function applyComputeSave(request: ApplyRequest, language: 'en' | 'zh') {
  return call<SaveAccepted>('apply_compute_save', { request, language });
}

export interface SaveResult {
  disposition: string;
  source_id?: string;
  saved_revision?: Revision;
  management_state?: string;
  operation?: OperationReference;
  reason?: string;
  [key: string]: unknown;
}

// Exactly one of the two names the save: its operation, or the key it was sent under when its answer was lost.
export function getComputeSaveResult(operation: OperationReference | null, idempotencyKey: string | null) {
  return call<SaveResult>('get_compute_save_result', { operation, idempotencyKey });
}

// ----- Keys, budgets, defaults -----

export interface KeyMasks {
  source_id: string;
  source_revision: Revision;
  keys: { key_id: string; generation: Revision; masked_key: string }[];
}

export function computeKeyMasks(query: { source_id: string; expected_source_revision: Revision }) {
  return call<KeyMasks>('compute_key_masks', { query });
}

export interface BudgetRenewal {
  period: 'daily' | 'weekly' | 'monthly' | 'yearly';
  mode: 'reset' | 'accumulate';
  anchor_local: string;
  timezone: string;
  balance_cap_micros: Revision | null;
}

export interface BudgetPolicy {
  currency: string;
  amount_micros: Revision;
  renewal: BudgetRenewal | null;
}

export interface BudgetView {
  definition: { budget_id: string; revision: Revision; display_name: string; policy: BudgetPolicy };
  balance_micros: Revision;
  reserved_micros: Revision;
  available_micros: Revision;
  spent_micros: Revision;
  lifetime_spent_micros: Revision;
  next_renewal_at_ms: Revision | null;
  key_count: Revision;
}

export interface KeyBudgets {
  source_id: string | null;
  bindings: Record<string, string>;
  budgets: BudgetView[];
  next_cursor?: string | null;
}

export function computeKeyBudgets(input: { source_id: string | null; cursor: string | null }) {
  return call<KeyBudgets>('compute_key_budgets', { input });
}

export type KeyBudgetEdit = JsonObject;

export function previewComputeKeyBudgets(
  change: ManagementChange,
  defaultPreferences: DefaultPreferences,
  networkEdit: NetworkEdit | null,
  keyBudgetEdits: KeyBudgetEdit[],
) {
  return call<SavePreview>('preview_compute_key_budgets', { change, defaultPreferences, networkEdit, keyBudgetEdits });
}

export interface DefaultField {
  saved_value: Json;
  effective_value: Json;
  intent: string;
  origin: string;
}

export interface ComputeDefaults {
  source_id: string;
  source_revision: Revision;
  revisions?: RevisionSet;
  reviewed_on?: string | null;
  models: {
    binding_id: string;
    model_configuration_id: string | null;
    fields: Record<string, DefaultField | undefined>;
    native_reasoning_reference?: Json;
  }[];
}

// The native reasoning reference is always asked for: the defaults view shows it beside each model.
export function computeDefaults(sourceId: string) {
  return call<ComputeDefaults>('compute_defaults', { input: { source_id: sourceId, include_native_reference: true } });
}

// ----- Prices -----

export interface TargetLocator {
  kind: string;
  [key: string]: unknown;
}

export interface PriceTargetQuery {
  query_id: string;
  target_locator: TargetLocator;
  currency: string;
  valuation_kind: string;
}

export type TokenRate = { state: 'known'; micros_per_million_tokens: Revision } | { state: 'unknown'; reason: string };

export interface PriceEditContext {
  target_locator: TargetLocator;
  expected_source_revision: Revision;
  expected_binding_revision: Revision | null;
  expected_override_revision: Revision;
}

export interface PriceItem {
  query_id: string;
  quote?: {
    currency: string;
    valuation_kind: string;
    rates: Record<'input_uncached' | 'output' | 'cache_read' | 'cache_write', TokenRate>;
    origin?: string;
  } | null;
  edit_context?: PriceEditContext | null;
  [key: string]: unknown;
}

export interface PriceDisplay {
  result: { items: PriceItem[]; [key: string]: unknown };
  display_rates: Json;
}

export function effectivePriceQuery(target: PriceTargetQuery) {
  return call<PriceDisplay>('effective_price_query', { input: { targets: [target] } });
}

export type PriceAction =
  | { kind: 'set'; input_uncached: string; output: string; cache_read?: string; cache_write?: string }
  | { kind: 'follow_catalog' };

export interface PriceEdit extends PriceEditContext {
  currency: string;
  valuation_kind: string;
  action: PriceAction;
  language: 'en' | 'zh';
}

export function previewPriceChange(input: PriceEdit) {
  return call<JsonObject>('preview_price_change', { input });
}

// ----- A source's network -----

export interface SourceNetworkView {
  source_id: string;
  source_revision: Revision;
  network_revision: Revision;
  policy: NetworkPolicy;
  application_state?: string;
  routes: NetworkRouteView[];
  models?: { binding_id: string; display_name: string }[];
  decisions?: { service_id: string; display_name: string; model?: string }[];
  [key: string]: unknown;
}

export function nativeSourceNetwork(sourceId: string) {
  return call<SourceNetworkView>('native_source_network', { input: { source_id: sourceId } });
}

export interface NetworkSavePreview {
  preview: SavePreview;
  before: SourceNetworkView;
  after: NetworkPolicy;
}

export function previewNativeSourceNetwork(input: {
  source_id: string;
  expected_source_revision: Revision;
  network_edit: NetworkEdit;
}) {
  return call<NetworkSavePreview>('preview_native_source_network', { input });
}

export function applyNativeSourceNetwork(request: ApplyRequest, language: 'en' | 'zh') {
  return call<SaveAccepted>('apply_native_source_network', { request, language });
}

export function previewNativeNetworkRoute(input: { target: { [key: string]: unknown }; policy: NetworkPolicy | null }) {
  return call<NetworkRouteView>('preview_native_network_route', { input });
}

// ----- The subscription proxy -----

export interface SubscriptionProxyPolicy {
  mode: 'inherit' | 'direct' | 'manual';
  url?: string;
  no_proxy?: string;
}

export interface SubscriptionProxyView {
  config: { schema: string; revision: string; policy: SubscriptionProxyPolicy };
  applied: boolean;
}

export function subscriptionProxyStatus() {
  return call<SubscriptionProxyView>('subscription_proxy_status', {});
}

// The desktop restarts to apply it: no answer comes back while the page is reloaded.
export function subscriptionProxyApply(policy: SubscriptionProxyPolicy) {
  return call<null>('subscription_proxy_apply', { policy });
}
