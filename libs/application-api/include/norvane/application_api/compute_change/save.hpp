#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/compute/source.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// What the daemon answers about a compute save: the preview the front end accepts, and how the applied save
// stands. The desktop decodes and hands on both; it never checks the digest or interprets the texts.
namespace norvane_application_api::compute_change {

using codec::field;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;
using norvane_domain::compute::source::MaterializationState;

// One resource change a save would make; all three texts are the daemon's free choice.
struct ComputeSaveChangeViewV2 {
  std::string resource_kind;
  std::string resource_id;
  std::string action;
  friend bool operator==(const ComputeSaveChangeViewV2&, const ComputeSaveChangeViewV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSaveChangeViewV2, "ComputeSaveChangeViewV2", codec::strict,
                    field("resource_kind", &ComputeSaveChangeViewV2::resource_kind),
                    field("resource_id", &ComputeSaveChangeViewV2::resource_id),
                    field("action", &ComputeSaveChangeViewV2::action));

// The daemon's preview of a save. The front end accepts it by `spec`, `accept_digest` and
// `expected_revisions`, which go back unchanged in the apply request; the desired state in `spec` holds
// the compute change the preview was made for. In the positional form an absent reference is null, and an
// array that stops before a required element fails at that element's position (an empty array at
// position 2).
struct ComputeSavePreviewV2 {
  std::optional<ComputeCandidateRefV2> candidate;
  std::optional<ComputeValidationRefV2> validation;
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
  std::vector<ComputeSaveChangeViewV2> changes;
  std::vector<std::string> affected_plan_refs;
};
NORVANE_JSON_RECORD(
    ComputeSavePreviewV2, "ComputeSavePreviewV2", codec::strict,
    field("candidate", &ComputeSavePreviewV2::candidate).omit_none().omissible_at_end(),
    field("validation", &ComputeSavePreviewV2::validation).omit_none().omissible_at_end(),
    field("spec", &ComputeSavePreviewV2::spec), field("accept_digest", &ComputeSavePreviewV2::accept_digest),
    field("expected_revisions", &ComputeSavePreviewV2::expected_revisions),
    field("changes", &ComputeSavePreviewV2::changes),
    field("affected_plan_refs", &ComputeSavePreviewV2::affected_plan_refs).or_default().omit_empty());

// How a save stands.
enum class ComputeSaveDispositionV2 : std::uint8_t { saved, pending, needs_input, conflict, failed };
NORVANE_JSON_ENUM(ComputeSaveDispositionV2, "ComputeSaveDispositionV2", codec::EnumOptions{},
                  {ComputeSaveDispositionV2::saved, "saved"}, {ComputeSaveDispositionV2::pending, "pending"},
                  {ComputeSaveDispositionV2::needs_input, "needs_input"},
                  {ComputeSaveDispositionV2::conflict, "conflict"},
                  {ComputeSaveDispositionV2::failed, "failed"});

// A binding a save recorded for one model.
struct ComputeSavedBindingV2 {
  std::string model_ref;
  std::string binding_id;
  std::uint64_t revision = 0;
  friend bool operator==(const ComputeSavedBindingV2&, const ComputeSavedBindingV2&) = default;
};
NORVANE_JSON_RECORD(ComputeSavedBindingV2, "ComputeSavedBindingV2", codec::strict,
                    field("model_ref", &ComputeSavedBindingV2::model_ref),
                    field("binding_id", &ComputeSavedBindingV2::binding_id),
                    field("revision", &ComputeSavedBindingV2::revision));

// The daemon's account of an applied save. Only the disposition is required; nothing is ever written as
// null, and bindings only when there are some.
struct ComputeSaveResultV2 {
  std::optional<ComputeCandidateRefV2> candidate;
  std::optional<ComputeValidationRefV2> validation;
  ComputeSaveDispositionV2 disposition{};
  std::optional<std::string> source_id;
  std::vector<ComputeSavedBindingV2> bindings;
  std::optional<std::uint64_t> saved_revision;
  std::optional<MaterializationState> management_state;
  std::optional<OperationReferenceV1> operation;
  std::optional<std::string> reason;
  friend bool operator==(const ComputeSaveResultV2&, const ComputeSaveResultV2&) = default;

  // What the desktop answers itself when no apply operation is known for an idempotency key: a result that
  // asks for input, not a failure.
  static ComputeSaveResultV2 operation_not_found();
};
NORVANE_JSON_RECORD(
    ComputeSaveResultV2, "ComputeSaveResultV2", codec::strict,
    field("candidate", &ComputeSaveResultV2::candidate).omit_none().omissible_at_end(),
    field("validation", &ComputeSaveResultV2::validation).omit_none().omissible_at_end(),
    field("disposition", &ComputeSaveResultV2::disposition),
    field("source_id", &ComputeSaveResultV2::source_id).omit_none().omissible_at_end(),
    field("bindings", &ComputeSaveResultV2::bindings).or_default().omit_empty(),
    field("saved_revision", &ComputeSaveResultV2::saved_revision).omit_none().omissible_at_end(),
    field("management_state", &ComputeSaveResultV2::management_state).omit_none().omissible_at_end(),
    field("operation", &ComputeSaveResultV2::operation).omit_none().omissible_at_end(),
    field("reason", &ComputeSaveResultV2::reason).omit_none().omissible_at_end());

}  // namespace norvane_application_api::compute_change
