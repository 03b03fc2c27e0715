#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/application_api/compute_change/save.hpp"
#include "norvane/application_api/compute_change/subscription_check.hpp"
#include "norvane/application_api/compute_scan/connection_options.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/application_api/compute_scan/scan.hpp"
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/application_api/native_network/save_preview.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/network/records.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/domain/json/value.hpp"

// The page's form of the daemon's compute change records. A web-form record has its daemon record's
// members, names and order; the revisions of validation and discovery references travel as canonical
// decimal text (every other number stays a JSON number). Readers are strict at every depth and take an
// object or the positional array. Web to daemon may fail, with "REQUEST_INVALID" and nothing partial;
// daemon to web cannot.
namespace norvane_product_session::model_connection_web {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::compute_change::ChangeDefaultPreferencesV1;
using norvane_application_api::compute_change::ComputeKeyEditV2;
using norvane_application_api::compute_change::ComputeManagementChangeV2;
using norvane_application_api::compute_change::ComputeManagementEditV1;
using norvane_application_api::compute_change::ComputeManagementIntentV2;
using norvane_application_api::compute_change::ComputeManagementSubjectV2;
using norvane_application_api::compute_change::ComputeSubscriptionApiLinkIntentV1;
using norvane_application_api::compute_change::ComputeValidationRefV2;
using norvane_application_api::compute_scan::ComputeDiscoveryRefV1;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::network::records::NativeNetworkMutationV1;

// A failure code of the desktop ("REQUEST_INVALID", "RESPONSE_DATA_INVALID"); the reader's or writer's
// own message is not kept.
template <class T>
using Converted = std::expected<T, std::string_view>;

// ----- References -----

// A validation the daemon holds. The operation reference keeps its own reader and writer.
struct WebValidationRefV2 {
  OperationReferenceV1 approval_operation;
  std::string validation_ref;
  std::string validation_revision;  // canonical decimal text
  friend bool operator==(const WebValidationRefV2&, const WebValidationRefV2&) = default;
};
NORVANE_JSON_RECORD(WebValidationRefV2, "WebValidationRefV2", codec::strict,
                    field("approval_operation", &WebValidationRefV2::approval_operation),
                    field("validation_ref", &WebValidationRefV2::validation_ref),
                    field("validation_revision", &WebValidationRefV2::validation_revision));

// A connection a compute scan found, as the page hands it back for preparation.
struct WebComputeDiscoveryRefV1 {
  std::string discovery_ref;
  std::string discovery_revision;  // canonical decimal text
  friend bool operator==(const WebComputeDiscoveryRefV1&, const WebComputeDiscoveryRefV1&) = default;
};
NORVANE_JSON_RECORD(WebComputeDiscoveryRefV1, "WebComputeDiscoveryRefV1", codec::strict,
                    field("discovery_ref", &WebComputeDiscoveryRefV1::discovery_ref),
                    field("discovery_revision", &WebComputeDiscoveryRefV1::discovery_revision));

// The revision must be canonical decimal text; the operation and the reference move unchecked.
Converted<ComputeValidationRefV2> to_native(WebValidationRefV2 web);
WebValidationRefV2 to_web(ComputeValidationRefV2 native);
// The revision must be canonical decimal text and the daemon record must then be `valid`.
Converted<ComputeDiscoveryRefV1> to_native(WebComputeDiscoveryRefV1 web);
WebComputeDiscoveryRefV1 to_web(ComputeDiscoveryRefV1 native);

// ----- Changes -----

// The schema text is carried as given, never checked or changed.
struct WebComputeManagementChangeV2 {
  std::string schema;
  ComputeManagementSubjectV2 subject;
  RevisionSetV1 expected_revisions;  // its revisions stay JSON numbers
  std::vector<std::string> selected_model_refs;
  ComputeManagementIntentV2 intent = ComputeManagementIntentV2::save_ready;
  std::vector<ComputeKeyEditV2> key_edits;
  std::optional<WebValidationRefV2> validation;
  std::optional<ComputeManagementEditV1> edit;
};
NORVANE_JSON_RECORD(
    WebComputeManagementChangeV2, "WebComputeManagementChangeV2", codec::strict,
    field("schema", &WebComputeManagementChangeV2::schema),
    field("subject", &WebComputeManagementChangeV2::subject),
    field("expected_revisions", &WebComputeManagementChangeV2::expected_revisions),
    field("selected_model_refs", &WebComputeManagementChangeV2::selected_model_refs),
    field("intent", &WebComputeManagementChangeV2::intent),
    field("key_edits", &WebComputeManagementChangeV2::key_edits).or_default().omit_empty(),
    field("validation", &WebComputeManagementChangeV2::validation).omit_none().omissible_at_end(),
    field("edit", &WebComputeManagementChangeV2::edit).omit_none().omissible_at_end());

// The version 3 envelope without its link intent, which the page never edits here.
struct WebComputeManagementChangeV3 {
  std::string schema;
  WebComputeManagementChangeV2 change;
  ChangeDefaultPreferencesV1 default_preferences;  // required, may be {}
};
NORVANE_JSON_RECORD(WebComputeManagementChangeV3, "WebComputeManagementChangeV3", codec::strict,
                    field("schema", &WebComputeManagementChangeV3::schema),
                    field("change", &WebComputeManagementChangeV3::change),
                    field("default_preferences", &WebComputeManagementChangeV3::default_preferences));

// Also the form of a legacy subscription API change, whose version 4 id it keeps.
struct WebComputeManagementChangeV5 {
  std::string schema;
  WebComputeManagementChangeV3 change;
  ComputeSubscriptionApiLinkIntentV1 api_link;
};
NORVANE_JSON_RECORD(WebComputeManagementChangeV5, "WebComputeManagementChangeV5", codec::strict,
                    field("schema", &WebComputeManagementChangeV5::schema),
                    field("change", &WebComputeManagementChangeV5::change),
                    field("api_link", &WebComputeManagementChangeV5::api_link));

// A saved source's network change with a nested change document. One record serves both forms: only the
// nested document, held as JSON, differs, and change_for_web / change_for_native convert it.
struct WebSavedNetworkChangeV4 {
  std::string schema;
  norvane_domain::json::Value change;
  NativeNetworkMutationV1 network;
};
NORVANE_JSON_RECORD(WebSavedNetworkChangeV4, "WebSavedNetworkChangeV4", codec::strict,
                    field("schema", &WebSavedNetworkChangeV4::schema),
                    field("change", &WebSavedNetworkChangeV4::change),
                    field("network", &WebSavedNetworkChangeV4::network));

// Fails only for a refused validation revision.
Converted<ComputeManagementChangeV2> to_native(WebComputeManagementChangeV2 web);
WebComputeManagementChangeV2 to_web(ComputeManagementChangeV2 native);

// ----- Whole change documents -----

// A change document of version 2 to 6, envelopes and all, in the daemon's form turned into the page's,
// and back. The version is chosen by "schema", first match wins: v6; v5, or a legacy subscription API
// change; v4 (a saved-network change); v3; anything else, a non-object included, is a plain change.
// Only the nestings v6 > {v2, v3, v4} and saved-network > {v2, v3} are accepted, which bounds the depth.
//
// Towards the page a document that does not read is "RESPONSE_DATA_INVALID", and so is a version 3 change
// carrying a link intent, which the page's form has no room for; a saved-network change around another
// version is "REQUEST_INVALID". Towards the daemon every failure is "REQUEST_INVALID". A nested
// document's code is passed up unchanged.
Converted<norvane_domain::json::Value> change_for_web(norvane_domain::json::Value document);
Converted<norvane_domain::json::Value> change_for_native(norvane_domain::json::Value document);

// ----- Results of the compute commands -----
//
// Only written, members in the daemon record's order unless said otherwise. Every conversion consumes the
// daemon record; lists keep their order. Validation and discovery references become their web forms; a
// save preview's change document becomes the web form of change_for_web; everything else moves unchanged.

using norvane_domain::change::CanonicalDigest;
using norvane_application_api::compute_change::ComputeCandidateFactStateV2;
using norvane_application_api::compute_change::ComputeCandidateInputStateV2;
using norvane_application_api::compute_change::ComputeCandidateIssueV2;
using norvane_application_api::compute_change::ComputeCandidateModelViewV2;
using norvane_application_api::compute_change::ComputeCandidateProducerV2;
using norvane_application_api::compute_change::ComputeCandidateProvenanceKindV2;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_change::ComputeCandidateTargetV2;
using norvane_application_api::compute_change::ComputeCandidateViewV2;
using norvane_application_api::compute_change::ComputeCheckCorrelationV2;
using norvane_application_api::compute_change::ComputeSaveChangeViewV2;
using norvane_application_api::compute_change::ComputeSaveDispositionV2;
using norvane_application_api::compute_change::ComputeSavedBindingV2;
using norvane_application_api::compute_change::ComputeSavePreviewV2;
using norvane_application_api::compute_change::ComputeSaveResultV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckResultV2;
using norvane_application_api::compute_change::ComputeSubscriptionCheckStatusV2;
using norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1;
using norvane_application_api::compute_scan::ComputeConnectionPointV2;
using norvane_application_api::compute_scan::ComputeScanDiagnosticV2;
using norvane_application_api::compute_scan::ComputeScanResultV2;
using norvane_application_api::compute_scan::ComputeSubscriptionCandidatesV2;
using norvane_application_api::compute_scan::ComputeSubscriptionDiscoveryStateV2;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::compute::registry::UpstreamProtocol;
using norvane_domain::compute::source::MaterializationState;

// A candidate source as the daemon sees it.
struct WebComputeCandidateViewV2 {
  ComputeCandidateRefV2 candidate;
  ComputeCheckCorrelationV2 correlation;
  ComputeCandidateProducerV2 producer{};
  ComputeCandidateProvenanceKindV2 provenance{};
  std::string display_name;
  std::optional<std::string> existing_source_id;
  std::vector<ComputeCandidateModelViewV2> models;
  ComputeCandidateInputStateV2 input_state{};
  ComputeCandidateFactStateV2 fact_state{};
  std::optional<WebValidationRefV2> validation;
  std::vector<ComputeCandidateIssueV2> issues;
};
NORVANE_JSON_RECORD(WebComputeCandidateViewV2, "WebComputeCandidateViewV2", codec::strict,
                    field("candidate", &WebComputeCandidateViewV2::candidate),
                    field("correlation", &WebComputeCandidateViewV2::correlation),
                    field("producer", &WebComputeCandidateViewV2::producer),
                    field("provenance", &WebComputeCandidateViewV2::provenance),
                    field("display_name", &WebComputeCandidateViewV2::display_name),
                    field("existing_source_id", &WebComputeCandidateViewV2::existing_source_id).omit_none(),
                    field("models", &WebComputeCandidateViewV2::models),
                    field("input_state", &WebComputeCandidateViewV2::input_state),
                    field("fact_state", &WebComputeCandidateViewV2::fact_state),
                    field("validation", &WebComputeCandidateViewV2::validation).omit_none(),
                    field("issues", &WebComputeCandidateViewV2::issues).or_default().omit_empty());

// The subscription candidates the daemon lists, with the state of their discovery.
struct WebComputeSubscriptionCandidatesV2 {
  std::vector<WebComputeCandidateViewV2> candidates;
  ComputeSubscriptionDiscoveryStateV2 discovery_state{};
  std::optional<std::string> reason_code;
};
NORVANE_JSON_RECORD(WebComputeSubscriptionCandidatesV2, "WebComputeSubscriptionCandidatesV2", codec::strict,
                    field("candidates", &WebComputeSubscriptionCandidatesV2::candidates),
                    field("discovery_state", &WebComputeSubscriptionCandidatesV2::discovery_state),
                    field("reason_code", &WebComputeSubscriptionCandidatesV2::reason_code).omit_none());

// The state of a subscription check. A recovery that finds no check writes the absent record as null.
struct WebComputeSubscriptionCheckResultV2 {
  ComputeCandidateRefV2 candidate;
  OperationReferenceV1 approval_operation;
  ComputeSubscriptionCheckStatusV2 status{};
  std::optional<OperationReferenceV1> save_operation;
  std::optional<WebValidationRefV2> validation;
  std::optional<WebComputeCandidateViewV2> checked_candidate;
  std::optional<std::string> reason;
};
NORVANE_JSON_RECORD(WebComputeSubscriptionCheckResultV2, "WebComputeSubscriptionCheckResultV2", codec::strict,
                    field("candidate", &WebComputeSubscriptionCheckResultV2::candidate),
                    field("approval_operation", &WebComputeSubscriptionCheckResultV2::approval_operation),
                    field("status", &WebComputeSubscriptionCheckResultV2::status),
                    field("save_operation", &WebComputeSubscriptionCheckResultV2::save_operation).omit_none(),
                    field("validation", &WebComputeSubscriptionCheckResultV2::validation).omit_none(),
                    field("checked_candidate", &WebComputeSubscriptionCheckResultV2::checked_candidate)
                        .omit_none(),
                    field("reason", &WebComputeSubscriptionCheckResultV2::reason).omit_none());

// What a compute save would change. `spec` carries the change document in the page's form; the expected
// revisions stay JSON numbers. `changes` is written even when empty.
struct WebComputeSavePreviewV2 {
  std::optional<ComputeCandidateRefV2> candidate;
  std::optional<WebValidationRefV2> validation;
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::vector<ComputeSaveChangeViewV2> changes;
  std::vector<std::string> affected_plan_refs;
};
NORVANE_JSON_RECORD(WebComputeSavePreviewV2, "WebComputeSavePreviewV2", codec::strict,
                    field("candidate", &WebComputeSavePreviewV2::candidate).omit_none(),
                    field("validation", &WebComputeSavePreviewV2::validation).omit_none(),
                    field("spec", &WebComputeSavePreviewV2::spec),
                    field("accept_digest", &WebComputeSavePreviewV2::accept_digest),
                    field("expected_revisions", &WebComputeSavePreviewV2::expected_revisions),
                    field("changes", &WebComputeSavePreviewV2::changes),
                    field("affected_plan_refs", &WebComputeSavePreviewV2::affected_plan_refs)
                        .or_default()
                        .omit_empty());

// How an applied compute save stands. The saved revision and the binding revisions stay JSON numbers.
struct WebComputeSaveResultV2 {
  std::optional<ComputeCandidateRefV2> candidate;
  std::optional<WebValidationRefV2> validation;
  ComputeSaveDispositionV2 disposition{};
  std::optional<std::string> source_id;
  std::vector<ComputeSavedBindingV2> bindings;
  std::optional<std::uint64_t> saved_revision;
  std::optional<MaterializationState> management_state;
  std::optional<OperationReferenceV1> operation;
  std::optional<std::string> reason;
};
NORVANE_JSON_RECORD(WebComputeSaveResultV2, "WebComputeSaveResultV2", codec::strict,
                    field("candidate", &WebComputeSaveResultV2::candidate).omit_none(),
                    field("validation", &WebComputeSaveResultV2::validation).omit_none(),
                    field("disposition", &WebComputeSaveResultV2::disposition),
                    field("source_id", &WebComputeSaveResultV2::source_id).omit_none(),
                    field("bindings", &WebComputeSaveResultV2::bindings).or_default().omit_empty(),
                    field("saved_revision", &WebComputeSaveResultV2::saved_revision).omit_none(),
                    field("management_state", &WebComputeSaveResultV2::management_state).omit_none(),
                    field("operation", &WebComputeSaveResultV2::operation).omit_none(),
                    field("reason", &WebComputeSaveResultV2::reason).omit_none());

// One connection a scan found. Members in an order of the page's own (the daemon declares the option,
// profile and target right after `context_ref`); every optional member is written, as null when absent.
struct WebComputeConnectionPointV2 {
  std::string connection_ref;
  std::string context_ref;
  std::string agent_id;
  std::string display_name;
  std::optional<std::string> native_provider_id;
  std::optional<std::string> connection_option_id;
  std::optional<std::string> endpoint_profile_id;
  std::optional<ComputeCandidateTargetV2> target;
  std::optional<UpstreamProtocol> protocol;
  std::vector<std::string> declared_model_ids;
  std::optional<std::string> default_model_id;
  std::string configuration_state;
  // What prepare_discovered_model_connection takes back as its "discovery".
  std::optional<WebComputeDiscoveryRefV1> discovery;
  std::vector<std::string> actions_required;
};
NORVANE_JSON_RECORD(WebComputeConnectionPointV2, "WebComputeConnectionPointV2", codec::strict,
                    field("connection_ref", &WebComputeConnectionPointV2::connection_ref),
                    field("context_ref", &WebComputeConnectionPointV2::context_ref),
                    field("agent_id", &WebComputeConnectionPointV2::agent_id),
                    field("display_name", &WebComputeConnectionPointV2::display_name),
                    field("native_provider_id", &WebComputeConnectionPointV2::native_provider_id).write_null(),
                    field("connection_option_id", &WebComputeConnectionPointV2::connection_option_id)
                        .write_null(),
                    field("endpoint_profile_id", &WebComputeConnectionPointV2::endpoint_profile_id).write_null(),
                    field("target", &WebComputeConnectionPointV2::target).write_null(),
                    field("protocol", &WebComputeConnectionPointV2::protocol).write_null(),
                    field("declared_model_ids", &WebComputeConnectionPointV2::declared_model_ids),
                    field("default_model_id", &WebComputeConnectionPointV2::default_model_id).write_null(),
                    field("configuration_state", &WebComputeConnectionPointV2::configuration_state),
                    field("discovery", &WebComputeConnectionPointV2::discovery).write_null(),
                    field("actions_required", &WebComputeConnectionPointV2::actions_required));

// What a scan of the agents' own configurations found. The daemon's schema and catalog are dropped.
struct WebComputeScanResultV2 {
  std::vector<WebComputeConnectionPointV2> connections;
  std::vector<ComputeScanDiagnosticV2> diagnostics;
};
NORVANE_JSON_RECORD(WebComputeScanResultV2, "WebComputeScanResultV2", codec::strict,
                    field("connections", &WebComputeScanResultV2::connections),
                    field("diagnostics", &WebComputeScanResultV2::diagnostics));

WebComputeCandidateViewV2 to_web(ComputeCandidateViewV2 native);
WebComputeSubscriptionCandidatesV2 to_web(ComputeSubscriptionCandidatesV2 native);
WebComputeSubscriptionCheckResultV2 to_web(ComputeSubscriptionCheckResultV2 native);
WebComputeSaveResultV2 to_web(ComputeSaveResultV2 native);
WebComputeConnectionPointV2 to_web(ComputeConnectionPointV2 native);
WebComputeScanResultV2 to_web(ComputeScanResultV2 native);
// Fails with the code change_for_web gives for the preview's change document; nothing partial is returned.
Converted<WebComputeSavePreviewV2> to_web(ComputeSavePreviewV2 native);

// The daemon's preview of a saved source's network policy: the compute save preview in the page's form (see
// to_web above), the network view before and the policy after, moved unchanged.
struct WebNativeNetworkSavePreviewV1 {
  WebComputeSavePreviewV2 preview;
  norvane_application_api::native_network::NativeSourceNetworkViewV1 before;
  norvane_application_api::native_network::NativeNetworkPolicyV1 after;
};
NORVANE_JSON_RECORD(WebNativeNetworkSavePreviewV1, "WebNativeNetworkSavePreviewV1", codec::strict,
                    field("preview", &WebNativeNetworkSavePreviewV1::preview),
                    field("before", &WebNativeNetworkSavePreviewV1::before),
                    field("after", &WebNativeNetworkSavePreviewV1::after));

// Fails with the code of the preview's conversion; nothing partial is returned.
Converted<WebNativeNetworkSavePreviewV1> to_web(
    norvane_application_api::native_network::NativeNetworkSavePreviewV1 native);

// ----- The apply request -----

// A previewed compute save handed back by the page to be applied: the preview's `spec` (its change document
// in the page's form), accept digest and expected revisions (JSON numbers), and an idempotency key. Only
// read; strict, four elements in the positional form.
struct WebComputeConnectionApplyRequestV1 {
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::string idempotency_key;
};
NORVANE_JSON_RECORD(WebComputeConnectionApplyRequestV1, "WebComputeConnectionApplyRequestV1", codec::strict,
                    field("spec", &WebComputeConnectionApplyRequestV1::spec),
                    field("accept_digest", &WebComputeConnectionApplyRequestV1::accept_digest),
                    field("expected_revisions", &WebComputeConnectionApplyRequestV1::expected_revisions),
                    field("idempotency_key", &WebComputeConnectionApplyRequestV1::idempotency_key));

// The change document goes through change_for_native, whose code is the failure; the digest, revisions and
// key move unchecked.
Converted<ComputeConnectionApplyRequestV1> to_native(WebComputeConnectionApplyRequestV1 web);

// Whether the request saves a source's network: its change document is an object whose "schema" is the
// text "norvane.compute-management-change/v4" and which is not a legacy subscription API change (an
// "api_link" member, of any value, without "network"). Whether the document then converts is not tested.
bool is_native_network_save(const WebComputeConnectionApplyRequestV1& request);

}  // namespace norvane_product_session::model_connection_web
