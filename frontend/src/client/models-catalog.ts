// The commands behind the models area's subscriptions, scans, directory, feed and decision services, one
// function each, with the records they take and answer. Revisions stay as read (see json.ts) and go back
// unchanged.
import { call } from './call';
import type { Json, LosslessNumber } from './json';

export type Revision = number | LosslessNumber;

// ----- Subscriptions -----

export interface CandidateRef {
  candidate_ref: string;
  candidate_revision: Revision;
}

export interface OperationReference {
  operation_id: string;
  state: string;
  sequence: Revision;
  cancellable: boolean;
}

export interface ValidationRef {
  approval_operation: OperationReference;
  validation_ref: string;
  // Decimal text.
  validation_revision: string;
}

export interface CandidateModel {
  model_ref: string;
  upstream_model_id: string;
  display_name: string;
  membership?: string;
  fact_basis?: string;
  selectable: boolean;
  reason?: string;
}

export interface CandidateView {
  candidate: CandidateRef;
  producer: string;
  provenance: string;
  display_name: string;
  existing_source_id?: string;
  models: CandidateModel[];
  input_state: string;
  fact_state: string;
  validation?: ValidationRef;
  issues?: Json[];
}

export interface SubscriptionCandidates {
  candidates: CandidateView[];
  discovery_state: string;
  reason_code?: string;
}

export interface SubscriptionCheckResult {
  candidate: CandidateRef;
  approval_operation: OperationReference;
  status: string;
  save_operation?: OperationReference;
  validation?: ValidationRef;
  checked_candidate?: CandidateView;
  reason?: string;
}

export type LoginProvider = 'codex' | 'claude';

export type LoginRequest =
  | { action: 'list'; provider: LoginProvider }
  | { action: 'start'; provider: LoginProvider }
  | { action: 'status'; login_ref: string }
  | { action: 'cancel'; login_ref: string }
  | { action: 'forget'; login_ref: string };

export interface LoginSession {
  provider: string;
  login_ref: string;
  status: string;
  authorization_url?: string;
  callback_input_candidate?: CandidateRef;
  account_ref?: string;
  candidate?: CandidateRef;
  reason_code?: string;
}

export interface LoginResult {
  schema: string;
  sessions: LoginSession[];
}

export const computeSubscriptions = () => call<SubscriptionCandidates>('compute_subscriptions', { nativeOnly: null });

export const checkSubscription = (candidate: CandidateRef, language: 'en' | 'zh') =>
  call<SubscriptionCheckResult>('check_subscription', { candidate, language });

export const getSubscriptionCheckResult = (operation: OperationReference) =>
  call<SubscriptionCheckResult>('get_subscription_check_result', { operation });

export const recoverSubscriptionCheck = () => call<SubscriptionCheckResult | null>('recover_subscription_check');

export const releaseSubscriptionCheck = (validation: ValidationRef) =>
  call<SubscriptionCheckResult>('release_subscription_check', { validation });

export const closeSubscriptionCheck = () => call<null>('close_subscription_check');

export const manageSubscriptionLogin = (request: LoginRequest) =>
  call<LoginResult>('manage_subscription_login', { request });

export const submitSubscriptionLoginCallback = (loginRef: string, callback: string) =>
  call<LoginResult>('submit_subscription_login_callback', { loginRef, callback });

// ----- Local scans -----

export interface DiscoveryRef {
  discovery_ref: string;
  // Decimal text.
  discovery_revision: string;
}

export interface ConnectionPoint {
  connection_ref: string;
  context_ref: string;
  agent_id: string;
  display_name: string;
  native_provider_id: string | null;
  connection_option_id: string | null;
  endpoint_profile_id: string | null;
  target: Json;
  protocol: string | null;
  declared_model_ids: string[];
  default_model_id: string | null;
  configuration_state: string;
  discovery: DiscoveryRef | null;
  actions_required: string[];
}

export interface ScanResult {
  connections: ConnectionPoint[];
  diagnostics: Json[];
}

// A Hermes installation's configuration folder aims the scan at that installation; none scans them all.
export type NativeTarget = { kind: 'hermes'; config_root: string };

export const computeScan = (nativeTarget: NativeTarget | null) => call<ScanResult>('compute_scan', { nativeTarget });

export const prepareDiscoveredModelConnection = (discovery: DiscoveryRef) =>
  call<CandidateView>('prepare_discovered_model_connection', { discovery });

// ----- The model directory -----

export interface MetadataSnapshot {
  generation: Revision;
  data_revision: Revision;
  data_digest: string;
}

export interface MetadataEntry {
  kind: string;
  key: string;
  origin: string;
  qualification: string;
  value: Json;
}

export interface MetadataPage {
  snapshot: MetadataSnapshot;
  records: MetadataEntry[];
  total: Revision;
  next_cursor: string | null;
  complete: boolean;
}

export interface MetadataDetail {
  snapshot: MetadataSnapshot;
  record: MetadataEntry;
}

export interface MetadataListing {
  kind: string | null;
  search: string | null;
  page_size: number | null;
  cursor: string | null;
}

export const listModelMetadata = (input: MetadataListing) => call<MetadataPage>('list_model_metadata', { input });

// The name a directory record gives its subject, when it gives one.
export function metadataName(entry: MetadataEntry): string | null {
  const value = entry.value;
  if (value === null || typeof value !== 'object' || Array.isArray(value)) return null;
  const name = (value as { [member: string]: Json })['display_name'];
  return typeof name === 'string' && name !== '' ? name : null;
}

export const getModelMetadata = (input: { kind: string; key: string; snapshot: MetadataSnapshot | null }) =>
  call<MetadataDetail>('get_model_metadata', { input });

export const modelReferenceQuery = (modelConfigurationId: string) =>
  call<{ kind: string; model?: { [member: string]: Json } }>('model_reference_query', {
    input: { kind: 'reference', model_configuration_id: modelConfigurationId },
  });

// ----- The model feed -----

export interface FeedStatus {
  selected: MetadataSnapshot;
  selected_origin: string;
  highest_accepted_data_revision: Revision | null;
  last_success_at: Revision | null;
  recovery_available: boolean;
  retrieval_enabled: boolean;
  held: { sequence: Revision; issued_at: string; retrieved_at: Revision } | null;
  highest_accepted_sequence: Revision | null;
  last_attempt: { at: Revision; result: string; reason: string | null } | null;
  verification: { kind: string; reason?: string };
  counts: { descriptive_records: Revision; qualified_models: Revision; restricted_models: Revision };
  next_automatic_attempt_at: Revision | null;
  disclosure: string;
  disclosure_acknowledged: boolean;
}

export interface FeedImpact {
  source_id: string;
  source_name: string;
  binding_id: string;
  model_configuration_id: string;
  model_display_name: string;
  changes: { [fact: string]: Json };
  published_revision_count: Revision;
}

export interface FeedRemovalPreview {
  impact: FeedImpact[];
  total: Revision;
  next_cursor: string | null;
  complete: boolean;
  published_revision_count: Revision;
  sources: { source_id: string; display_name: string; model_configuration_ids: string[]; published_revision_count: Revision }[];
  retained_sequence: Revision | null;
  retrieval_enabled: boolean;
  digest: string;
}

export interface Announcement {
  id: string;
  kind?: string;
  model_configuration_id?: string;
  headline?: { en: string; zh: string };
  note?: { en: string; zh: string };
  links?: Json[];
  included_on?: string;
  [member: string]: Json | undefined;
}

export interface ModelAvailability {
  featured?: Announcement[];
  models?: Json[];
}

export const modelFeedStatus = () => call<FeedStatus>('model_feed_status');

export const modelFeedRefresh = () => call<FeedStatus>('model_feed_refresh');

export const modelFeedSettingsApply = (input: {
  retrieval_enabled: boolean | null;
  acknowledge_disclosure: boolean | null;
}) => call<FeedStatus>('model_feed_settings_apply', { input });

export const modelFeedRemovePreview = (cursor: string | null) =>
  call<FeedRemovalPreview>('model_feed_remove_preview', { input: { cursor, page_size: null } });

export const modelFeedRemoveApply = (input: { accepted_digest: string; also_disable_retrieval: boolean }) =>
  call<FeedStatus>('model_feed_remove_apply', { input });

export const modelAvailability = () => call<ModelAvailability>('model_availability');

// ----- Decision services and the classifier -----

export type ServiceRecord = { [member: string]: Json };

export interface DecisionSourceSummary {
  source_id: string;
  lineage_digest: string | null;
  revision: Revision | null;
  display_name: string | null;
  provider_label: string | null;
  endpoint_host: string | null;
  auth_kind: string | null;
  state: string;
  credential_state_revision: string | null;
  suggestion: { model: string | null; endpoint: string | null; wire_protocol: string | null } | null;
}

export interface DecisionServiceView {
  service: ServiceRecord;
  configuration_digest: string;
  credential_state_revision: string | null;
  source: DecisionSourceSummary | null;
  related_sources: DecisionSourceSummary[];
}

export interface DecisionTestCheck {
  schema: string;
  outcome: string;
  failure_code: string | null;
  duration_millis: Revision | null;
  tested_configuration_digest: string;
  tested_credential_state_revision: string | null;
}

export interface DecisionTestResultV3 {
  schema: string;
  check: DecisionTestCheck;
  network: Json;
  failure: Json;
  decision_failure: Json;
}

export interface DecisionTestRequest {
  id: string;
  revision: Revision;
  expected_configuration_digest: string;
}

export interface ContextPolicy {
  mode: 'automatic' | 'custom';
  window_tokens?: number;
  per_question_tokens?: number;
  corvatel_long_context: 'automatic' | 'disabled';
}

export interface ContextPreviewRequest {
  endpoint: string;
  wire_protocol: 'kestrion' | 'openai_decisions';
  model: string;
  policy: ContextPolicy;
}

export interface ApplyResult {
  operation_id: string;
  accepted_digest: string;
  state: string;
}

export interface ServiceChange {
  id: string;
  expected_revision: Revision;
  service: ServiceRecord | null;
  expected_source_revisions?: { source_id: string; revision: Revision }[];
}

export const decisionServices = () => call<{ services: ServiceRecord[] }>('decision_services');

export const decisionServicesV2 = () => call<{ services: DecisionServiceView[] }>('decision_services_v2');

export const decisionServicesV3 = () =>
  call<{ schema: string; services: DecisionServiceView[] }>('decision_services_v3');

export const decisionConnectionSources = () =>
  call<{ sources: DecisionSourceSummary[] }>('decision_connection_sources');

export const previewDecisionContext = (input: ContextPreviewRequest) =>
  call<{ [member: string]: Json }>('preview_decision_context', { input });

export const saveDecisionService = (input: { change: ServiceChange; secret: string | null }) =>
  call<ApplyResult>('save_decision_service', { input });

export const saveDecisionServiceV2 = (input: { change: ServiceChange; secret: string | null }) =>
  call<ApplyResult>('save_decision_service_v2', { input });

export const saveDecisionServiceV3 = (input: { change: ServiceChange; secret: string | null }) =>
  call<ApplyResult>('save_decision_service_v3', { input });

export const testDecisionServiceV2 = (input: DecisionTestRequest) =>
  call<DecisionTestCheck>('test_decision_service_v2', { input });

export const testDecisionServiceV3 = (input: DecisionTestRequest) =>
  call<DecisionTestResultV3>('test_decision_service_v3', { input });

export const saveClassifierHeaderSecret = (input: { secret_id: string; secret: string }) =>
  call<ApplyResult>('save_classifier_header_secret', { input });

export const testClassifierDecision = (classifier: { kind: string; service?: ServiceRecord }) =>
  call<{ schema: string; outcome: string; branch_id?: string | null; duration_millis?: Revision | null }>(
    'test_classifier_decision',
    { input: { classifier } },
  );

export const saveClassifierOpenapi = () => call<'saved' | 'cancelled'>('save_classifier_openapi');
