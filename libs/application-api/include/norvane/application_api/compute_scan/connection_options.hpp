#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_scan/provenance.hpp"
#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/model_metadata_catalog.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The model connections the catalogue offers, and the request that commits a previewed compute change. The
// daemon's texts (schema id, authentication, model names) pass through unchanged.
namespace norvane_application_api::compute_scan {

namespace codec = norvane_domain::json::codec;

using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::model_metadata::ModelMetadataCatalogV1;
using norvane_domain::compute::registry::BillingClass;
using norvane_domain::compute::registry::ConnectionOrigin;
using norvane_domain::compute::registry::ProtocolEndpointV1;

// Only written; holding nothing it is written {}. The desktop never names a candidate itself.
struct ComputeConnectionOptionsRequestV1 {
  std::optional<ComputeCandidateRefV2> candidate;
  bool include_request_model_ids = false;
};
NORVANE_JSON_RECORD(ComputeConnectionOptionsRequestV1, "ComputeConnectionOptionsRequestV1", codec::object_only,
                    codec::field("candidate", &ComputeConnectionOptionsRequestV1::candidate).omit_none(),
                    codec::field("include_request_model_ids",
                                 &ComputeConnectionOptionsRequestV1::include_request_model_ids)
                        .or_default()
                        .omit_false());

// One connection option of a registered connector. Both maps are written in key byte order, whatever order
// the daemon used.
struct ComputeConnectionOptionV1 {
  std::vector<ProtocolEndpointV1> endpoints;
  // Upstream model identifier to display name.
  std::map<std::string, std::string> known_models;
  // Per model configuration, the upstream model identifiers to request for it.
  std::optional<std::map<std::string, std::vector<std::string>>> request_model_ids;
  std::string connection_option_id;
  std::string display_name;
  std::string connector_id;
  std::uint64_t connector_revision = 0;
  std::string endpoint_profile_id;
  std::uint64_t endpoint_profile_revision = 0;
  ConnectionOrigin origin{};
  BillingClass billing_class{};
  std::string authentication;
  std::vector<std::string> model_configuration_ids;
  // Whether the option can be checked as a registered connection; absent reads false, null is refused.
  bool registered_check_available = false;
};
NORVANE_JSON_RECORD(
    ComputeConnectionOptionV1, "ComputeConnectionOptionV1", codec::object_only,
    codec::field("endpoints", &ComputeConnectionOptionV1::endpoints),
    codec::field("known_models", &ComputeConnectionOptionV1::known_models),
    codec::field("request_model_ids", &ComputeConnectionOptionV1::request_model_ids).omit_none(),
    codec::field("connection_option_id", &ComputeConnectionOptionV1::connection_option_id),
    codec::field("display_name", &ComputeConnectionOptionV1::display_name),
    codec::field("connector_id", &ComputeConnectionOptionV1::connector_id),
    codec::field("connector_revision", &ComputeConnectionOptionV1::connector_revision),
    codec::field("endpoint_profile_id", &ComputeConnectionOptionV1::endpoint_profile_id),
    codec::field("endpoint_profile_revision", &ComputeConnectionOptionV1::endpoint_profile_revision),
    codec::field("origin", &ComputeConnectionOptionV1::origin),
    codec::field("billing_class", &ComputeConnectionOptionV1::billing_class),
    codec::field("authentication", &ComputeConnectionOptionV1::authentication),
    codec::field("model_configuration_ids", &ComputeConnectionOptionV1::model_configuration_ids),
    codec::field("registered_check_available", &ComputeConnectionOptionV1::registered_check_available)
        .or_default());

// The daemon's answer to a listing of connection options, handed to the front end as read and written again.
struct ComputeConnectionOptionsResultV1 {
  std::string schema;
  ComputeCatalogProvenanceViewV1 catalog;
  std::vector<ComputeConnectionOptionV1> options;
  std::optional<ComputeSubscriptionCandidatesV2> subscriptions;
  std::optional<ModelMetadataCatalogV1> metadata_catalog;
  std::optional<ComputeCandidateViewV2> candidate;
};
NORVANE_JSON_RECORD(ComputeConnectionOptionsResultV1, "ComputeConnectionOptionsResultV1", codec::object_only,
                    codec::field("schema", &ComputeConnectionOptionsResultV1::schema),
                    codec::field("catalog", &ComputeConnectionOptionsResultV1::catalog),
                    codec::field("options", &ComputeConnectionOptionsResultV1::options),
                    codec::field("subscriptions", &ComputeConnectionOptionsResultV1::subscriptions).omit_none(),
                    codec::field("metadata_catalog", &ComputeConnectionOptionsResultV1::metadata_catalog)
                        .omit_none(),
                    codec::field("candidate", &ComputeConnectionOptionsResultV1::candidate).omit_none());

// Commits a previewed change ("ApplyComputeSave", "ApplySubscriptionCheck"). Only written, all four members
// always; its parts were checked where the session built it.
struct ComputeConnectionApplyRequestV1 {
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  // An apply whose outcome is unknown is looked up by this key instead of being sent again.
  std::string idempotency_key;
};
NORVANE_JSON_RECORD(ComputeConnectionApplyRequestV1, "ComputeConnectionApplyRequestV1", codec::object_only,
                    codec::field("spec", &ComputeConnectionApplyRequestV1::spec),
                    codec::field("accept_digest", &ComputeConnectionApplyRequestV1::accept_digest),
                    codec::field("expected_revisions", &ComputeConnectionApplyRequestV1::expected_revisions),
                    codec::field("idempotency_key", &ComputeConnectionApplyRequestV1::idempotency_key));

}  // namespace norvane_application_api::compute_scan
