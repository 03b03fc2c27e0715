#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/envelopes.hpp"
#include "norvane/application_api/compute_change/management_change.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/application_api/protocol/operation.hpp"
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

}  // namespace norvane_product_session::model_connection_web
