#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/compute_read_model/model_view.hpp"
#include "norvane/application_api/compute_read_model/source_view.hpp"
#include "norvane/application_api/plan_authoring/editor_options.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/source.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// What the guided flow for trying a model with an agent reads in one go: the plan editor's options and the
// user's saved model connections. The daemon assembles it; the desktop reads it, checks the schema id and
// hands it on unchanged.
namespace norvane_application_api::trial_setup {

namespace codec = norvane_domain::json::codec;
using codec::field;
using norvane_application_api::compute_change::ComputeCandidateProvenanceKindV2;
using norvane_application_api::compute_change::ComputeModelMembershipV2;
using norvane_application_api::compute_read_model::ComputeConnectionAccessKindV1;
using norvane_application_api::compute_read_model::ComputeManagementActionV2;
using norvane_application_api::compute_read_model::ComputeModelAvailabilityReasonV1;
using norvane_application_api::compute_read_model::ComputeModelAvailabilityV1;
using norvane_application_api::plan_authoring::PlanEditorOptionsV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::source::MaterializationState;

inline constexpr std::string_view trial_setup_snapshot_schema = "norvane.trial-setup-snapshot/v1";

// One model binding of a saved source. The catalogue configuration id keeps the empty text as a value of
// its own: only a missing member or null is absent.
struct TrialModelViewV1 {
  std::string model_ref;
  std::string binding_id;
  std::uint64_t revision = 0;
  std::string upstream_model_id;
  std::string display_name;
  std::optional<std::string> catalog_configuration_id;
  ComputeModelMembershipV2 membership{};
  bool catalog_admitted = false;
  ComputeModelAvailabilityV1 availability{};
  std::optional<ComputeModelAvailabilityReasonV1> reason_code;
  friend bool operator==(const TrialModelViewV1&, const TrialModelViewV1&) = default;
};
NORVANE_JSON_RECORD(
    TrialModelViewV1, "TrialModelViewV1", codec::strict, field("model_ref", &TrialModelViewV1::model_ref),
    field("binding_id", &TrialModelViewV1::binding_id), field("revision", &TrialModelViewV1::revision),
    field("upstream_model_id", &TrialModelViewV1::upstream_model_id),
    field("display_name", &TrialModelViewV1::display_name),
    field("catalog_configuration_id", &TrialModelViewV1::catalog_configuration_id).omit_none(),
    field("membership", &TrialModelViewV1::membership),
    field("catalog_admitted", &TrialModelViewV1::catalog_admitted),
    field("availability", &TrialModelViewV1::availability),
    field("reason_code", &TrialModelViewV1::reason_code).omit_none().omissible_at_end());

// One saved compute source with its models and the actions it offers.
struct TrialSourceViewV1 {
  std::string source_id;
  std::uint64_t revision = 0;
  std::string display_name;
  ComputeCandidateProvenanceKindV2 provenance{};
  ComputeConnectionAccessKindV1 access_kind{};
  MaterializationState state{};
  std::vector<TrialModelViewV1> models;
  std::vector<ComputeManagementActionV2> actions;
  friend bool operator==(const TrialSourceViewV1&, const TrialSourceViewV1&) = default;
};
NORVANE_JSON_RECORD(TrialSourceViewV1, "TrialSourceViewV1", codec::strict,
                    field("source_id", &TrialSourceViewV1::source_id),
                    field("revision", &TrialSourceViewV1::revision),
                    field("display_name", &TrialSourceViewV1::display_name),
                    field("provenance", &TrialSourceViewV1::provenance),
                    field("access_kind", &TrialSourceViewV1::access_kind),
                    field("state", &TrialSourceViewV1::state), field("models", &TrialSourceViewV1::models),
                    field("actions", &TrialSourceViewV1::actions));

// A saved API connection listed apart from the sources; the front end decides whether to offer it.
struct TrialRetainedApiConnectionV1 {
  std::string source_id;
  std::uint64_t source_revision = 0;
  std::string binding_id;
  std::uint64_t binding_revision = 0;
  std::string model_configuration_id;
  std::string display_name;
  friend bool operator==(const TrialRetainedApiConnectionV1&, const TrialRetainedApiConnectionV1&) = default;
};
NORVANE_JSON_RECORD(TrialRetainedApiConnectionV1, "TrialRetainedApiConnectionV1", codec::strict,
                    field("source_id", &TrialRetainedApiConnectionV1::source_id),
                    field("source_revision", &TrialRetainedApiConnectionV1::source_revision),
                    field("binding_id", &TrialRetainedApiConnectionV1::binding_id),
                    field("binding_revision", &TrialRetainedApiConnectionV1::binding_revision),
                    field("model_configuration_id", &TrialRetainedApiConnectionV1::model_configuration_id),
                    field("display_name", &TrialRetainedApiConnectionV1::display_name));

// The saved model connections at the revisions they were read at. Both lists are written even when empty,
// so the front end never has to tell a missing list from an empty one.
struct TrialManagementSnapshotV1 {
  RevisionSetV1 revisions;
  std::vector<TrialSourceViewV1> sources;
  std::vector<TrialRetainedApiConnectionV1> retained_api_connections;
};
NORVANE_JSON_RECORD(TrialManagementSnapshotV1, "TrialManagementSnapshotV1", codec::strict,
                    field("revisions", &TrialManagementSnapshotV1::revisions),
                    field("sources", &TrialManagementSnapshotV1::sources),
                    field("retained_api_connections", &TrialManagementSnapshotV1::retained_api_connections));

// The reply data of "GetTrialSetupSnapshotV1". Any schema text reads; `has_expected_schema` is the check
// the reading command applies afterwards.
struct TrialSetupSnapshotV1 {
  std::string schema;
  PlanEditorOptionsV1 options;
  TrialManagementSnapshotV1 management;

  // True only for the exact id, byte for byte: another version, case or surrounding blanks all fail.
  bool has_expected_schema() const { return schema == trial_setup_snapshot_schema; }
};
NORVANE_JSON_RECORD(TrialSetupSnapshotV1, "TrialSetupSnapshotV1", codec::strict,
                    field("schema", &TrialSetupSnapshotV1::schema),
                    field("options", &TrialSetupSnapshotV1::options),
                    field("management", &TrialSetupSnapshotV1::management));

}  // namespace norvane_application_api::trial_setup
