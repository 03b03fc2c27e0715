#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/domain/compute/registry.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The daemon's views of a candidate compute source and of the models it offers. The desktop only decodes
// them and hands them on to the front end, as compact text or inside its own forms; every text and number is
// carried exactly as received and nothing here is checked or interpreted.
namespace norvane_application_api::compute_change {

using codec::field;
using norvane_domain::compute::registry::UpstreamProtocol;

// ----- Models of a candidate -----

// How a model belongs to its source. Also carried by the saved sources' model views and the user's model
// declarations, always under "membership".
enum class ComputeModelMembershipV2 : std::uint8_t { catalog, observed, user_declared };
NORVANE_JSON_ENUM(ComputeModelMembershipV2, "ComputeModelMembershipV2", codec::EnumOptions{},
                  {ComputeModelMembershipV2::catalog, "catalog"},
                  {ComputeModelMembershipV2::observed, "observed"},
                  {ComputeModelMembershipV2::user_declared, "user_declared"});

// What the facts about one model rest on. Its values agree with the compute management fact basis, but the
// two travel in different records and are kept apart on purpose: no conversion between them.
enum class ComputeCandidateModelFactBasisV2 : std::uint8_t {
  registered_catalog,
  runtime_fallback,
  observed,
  user_declared,
  connector_verified,
  unknown,
};
NORVANE_JSON_ENUM(ComputeCandidateModelFactBasisV2, "ComputeCandidateModelFactBasisV2", codec::EnumOptions{},
                  {ComputeCandidateModelFactBasisV2::registered_catalog, "registered_catalog"},
                  {ComputeCandidateModelFactBasisV2::runtime_fallback, "runtime_fallback"},
                  {ComputeCandidateModelFactBasisV2::observed, "observed"},
                  {ComputeCandidateModelFactBasisV2::user_declared, "user_declared"},
                  {ComputeCandidateModelFactBasisV2::connector_verified, "connector_verified"},
                  {ComputeCandidateModelFactBasisV2::unknown, "unknown"});

// The state of the input a candidate needs (a key, a sign-in).
enum class ComputeCandidateInputStateV2 : std::uint8_t { not_required, provided, missing, unavailable };
NORVANE_JSON_ENUM(ComputeCandidateInputStateV2, "ComputeCandidateInputStateV2", codec::EnumOptions{},
                  {ComputeCandidateInputStateV2::not_required, "not_required"},
                  {ComputeCandidateInputStateV2::provided, "provided"},
                  {ComputeCandidateInputStateV2::missing, "missing"},
                  {ComputeCandidateInputStateV2::unavailable, "unavailable"});

// How far the daemon got in establishing a candidate's facts.
enum class ComputeCandidateFactStateV2 : std::uint8_t { pending_credential, pending_approval, complete };
NORVANE_JSON_ENUM(ComputeCandidateFactStateV2, "ComputeCandidateFactStateV2", codec::EnumOptions{},
                  {ComputeCandidateFactStateV2::pending_credential, "pending_credential"},
                  {ComputeCandidateFactStateV2::pending_approval, "pending_approval"},
                  {ComputeCandidateFactStateV2::complete, "complete"});

// One model a candidate offers. A change selects models by `model_ref`.
struct ComputeCandidateModelViewV2 {
  std::string model_ref;
  std::string upstream_model_id;
  std::string display_name;
  ComputeModelMembershipV2 membership{};
  ComputeCandidateModelFactBasisV2 fact_basis{};
  bool selectable = false;
  // A present empty reason stays present.
  std::optional<std::string> reason;
  friend bool operator==(const ComputeCandidateModelViewV2&, const ComputeCandidateModelViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateModelViewV2, "ComputeCandidateModelViewV2", codec::strict,
                    field("model_ref", &ComputeCandidateModelViewV2::model_ref),
                    field("upstream_model_id", &ComputeCandidateModelViewV2::upstream_model_id),
                    field("display_name", &ComputeCandidateModelViewV2::display_name),
                    field("membership", &ComputeCandidateModelViewV2::membership),
                    field("fact_basis", &ComputeCandidateModelViewV2::fact_basis),
                    field("selectable", &ComputeCandidateModelViewV2::selectable),
                    field("reason", &ComputeCandidateModelViewV2::reason).omit_none().omissible_at_end());

// ----- The candidate -----

// Which connector runtime produces a candidate: the daemon's own, or the bridge through the sidecar proxy.
enum class ComputeCandidateProducerV2 : std::uint8_t { native, cpa };
NORVANE_JSON_ENUM(ComputeCandidateProducerV2, "ComputeCandidateProducerV2", codec::EnumOptions{},
                  {ComputeCandidateProducerV2::native, "native"}, {ComputeCandidateProducerV2::cpa, "cpa"});

// Where the definition of a candidate or a saved source comes from.
enum class ComputeCandidateProvenanceKindV2 : std::uint8_t { registered, user_configured, connector_owned };
NORVANE_JSON_ENUM(ComputeCandidateProvenanceKindV2, "ComputeCandidateProvenanceKindV2", codec::EnumOptions{},
                  {ComputeCandidateProvenanceKindV2::registered, "registered"},
                  {ComputeCandidateProvenanceKindV2::user_configured, "user_configured"},
                  {ComputeCandidateProvenanceKindV2::connector_owned, "connector_owned"});

// Ties a candidate to the connection check that produced it; a connection draft of the front end carries
// the same three identifiers. The digest is taken as any string.
struct ComputeCheckCorrelationV2 {
  std::string candidate_ref;
  std::uint64_t edit_revision = 0;
  std::string check_id;
  CanonicalDigest input_digest;
  friend bool operator==(const ComputeCheckCorrelationV2&, const ComputeCheckCorrelationV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCheckCorrelationV2, "ComputeCheckCorrelationV2", codec::strict,
                    field("candidate_ref", &ComputeCheckCorrelationV2::candidate_ref),
                    field("edit_revision", &ComputeCheckCorrelationV2::edit_revision),
                    field("check_id", &ComputeCheckCorrelationV2::check_id),
                    field("input_digest", &ComputeCheckCorrelationV2::input_digest));

// The upstream endpoint of a candidate or of a saved source. A port or a profile revision of 0 reads.
struct ComputeCandidateTargetV2 {
  std::string scheme;
  std::string authority;
  std::uint16_t port = 0;
  std::string request_path;
  UpstreamProtocol upstream_protocol{};
  std::string protocol_profile_id;
  std::uint64_t protocol_profile_revision = 0;
  friend bool operator==(const ComputeCandidateTargetV2&, const ComputeCandidateTargetV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateTargetV2, "ComputeCandidateTargetV2", codec::strict,
                    field("scheme", &ComputeCandidateTargetV2::scheme),
                    field("authority", &ComputeCandidateTargetV2::authority),
                    field("port", &ComputeCandidateTargetV2::port),
                    field("request_path", &ComputeCandidateTargetV2::request_path),
                    field("upstream_protocol", &ComputeCandidateTargetV2::upstream_protocol),
                    field("protocol_profile_id", &ComputeCandidateTargetV2::protocol_profile_id),
                    field("protocol_profile_revision", &ComputeCandidateTargetV2::protocol_profile_revision));

// One issue the daemon found with a candidate; the message text is the front end's, looked up by its key.
struct ComputeCandidateIssueV2 {
  std::string code;
  std::string message_key;
  bool retryable = false;
  friend bool operator==(const ComputeCandidateIssueV2&, const ComputeCandidateIssueV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateIssueV2, "ComputeCandidateIssueV2", codec::strict,
                    field("code", &ComputeCandidateIssueV2::code),
                    field("message_key", &ComputeCandidateIssueV2::message_key),
                    field("retryable", &ComputeCandidateIssueV2::retryable));

// The daemon's view of one candidate source it offers for saving. `models` is written even when empty;
// `existing_source_id`, `validation` and `issues` only when there is something to say (a present empty
// source id stays present).
struct ComputeCandidateViewV2 {
  ComputeCandidateRefV2 candidate;
  ComputeCheckCorrelationV2 correlation;
  ComputeCandidateProducerV2 producer{};
  ComputeCandidateProvenanceKindV2 provenance{};
  std::string display_name;
  std::optional<std::string> existing_source_id;
  std::vector<ComputeCandidateModelViewV2> models;
  ComputeCandidateInputStateV2 input_state{};
  ComputeCandidateFactStateV2 fact_state{};
  std::optional<ComputeValidationRefV2> validation;
  std::vector<ComputeCandidateIssueV2> issues;
  friend bool operator==(const ComputeCandidateViewV2&, const ComputeCandidateViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateViewV2, "ComputeCandidateViewV2", codec::strict,
                    field("candidate", &ComputeCandidateViewV2::candidate),
                    field("correlation", &ComputeCandidateViewV2::correlation),
                    field("producer", &ComputeCandidateViewV2::producer),
                    field("provenance", &ComputeCandidateViewV2::provenance),
                    field("display_name", &ComputeCandidateViewV2::display_name),
                    field("existing_source_id", &ComputeCandidateViewV2::existing_source_id).omit_none(),
                    field("models", &ComputeCandidateViewV2::models),
                    field("input_state", &ComputeCandidateViewV2::input_state),
                    field("fact_state", &ComputeCandidateViewV2::fact_state),
                    field("validation", &ComputeCandidateViewV2::validation).omit_none().omissible_at_end(),
                    field("issues", &ComputeCandidateViewV2::issues).or_default().omit_empty());

}  // namespace norvane_application_api::compute_change
