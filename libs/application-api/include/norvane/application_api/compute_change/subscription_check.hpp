#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/application_api/compute_change/candidate_view.hpp"
#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// What the daemon answers about a subscription check: the preview the user confirms, and the check's state.
// The validation a result holds is what a release of the check names.
namespace norvane_application_api::compute_change {

using codec::field;
using norvane_domain::change::ChangeSpecV1;
using norvane_domain::change::RevisionSetV1;

// The daemon's preview of a check. The apply request copies `spec`, `accept_digest` and
// `expected_revisions`; the confirmation names `display_scope` as the thing to check.
struct ComputeSubscriptionCheckPreviewV2 {
  ComputeCandidateRefV2 candidate;
  std::string display_scope;
  ChangeSpecV1 spec;
  CanonicalDigest accept_digest;
  RevisionSetV1 expected_revisions;
};
NORVANE_JSON_RECORD(ComputeSubscriptionCheckPreviewV2, "ComputeSubscriptionCheckPreviewV2", codec::strict,
                    field("candidate", &ComputeSubscriptionCheckPreviewV2::candidate),
                    field("display_scope", &ComputeSubscriptionCheckPreviewV2::display_scope),
                    field("spec", &ComputeSubscriptionCheckPreviewV2::spec),
                    field("accept_digest", &ComputeSubscriptionCheckPreviewV2::accept_digest),
                    field("expected_revisions", &ComputeSubscriptionCheckPreviewV2::expected_revisions));

// The states of a check as the daemon reports them, in their order: a check moves forward through them.
enum class ComputeSubscriptionCheckStatusV2 : std::uint8_t {
  checking,
  verified,
  source_changed,
  needs_auth,
  unavailable,
  failed,
  released,
  retained,
};
NORVANE_JSON_ENUM(ComputeSubscriptionCheckStatusV2, "ComputeSubscriptionCheckStatusV2", codec::EnumOptions{},
                  {ComputeSubscriptionCheckStatusV2::checking, "checking"},
                  {ComputeSubscriptionCheckStatusV2::verified, "verified"},
                  {ComputeSubscriptionCheckStatusV2::source_changed, "source_changed"},
                  {ComputeSubscriptionCheckStatusV2::needs_auth, "needs_auth"},
                  {ComputeSubscriptionCheckStatusV2::unavailable, "unavailable"},
                  {ComputeSubscriptionCheckStatusV2::failed, "failed"},
                  {ComputeSubscriptionCheckStatusV2::released, "released"},
                  {ComputeSubscriptionCheckStatusV2::retained, "retained"});

// A check that is running ("checking") or holds its validation ("verified") still needs its pending
// apply; every later status has ended it.
constexpr bool check_ended(ComputeSubscriptionCheckStatusV2 status) {
  return status > ComputeSubscriptionCheckStatusV2::verified;
}

// The state of one check. Optional members are never written as null.
struct ComputeSubscriptionCheckResultV2 {
  ComputeCandidateRefV2 candidate;
  OperationReferenceV1 approval_operation;
  ComputeSubscriptionCheckStatusV2 status{};
  // Present once a save has consumed the check's validation.
  std::optional<OperationReferenceV1> save_operation;
  std::optional<ComputeValidationRefV2> validation;
  std::optional<ComputeCandidateViewV2> checked_candidate;
  std::optional<std::string> reason;
  friend bool operator==(const ComputeSubscriptionCheckResultV2&,
                         const ComputeSubscriptionCheckResultV2&) = default;
};
NORVANE_JSON_RECORD(
    ComputeSubscriptionCheckResultV2, "ComputeSubscriptionCheckResultV2", codec::strict,
    field("candidate", &ComputeSubscriptionCheckResultV2::candidate),
    field("approval_operation", &ComputeSubscriptionCheckResultV2::approval_operation),
    field("status", &ComputeSubscriptionCheckResultV2::status),
    field("save_operation", &ComputeSubscriptionCheckResultV2::save_operation).omit_none().omissible_at_end(),
    field("validation", &ComputeSubscriptionCheckResultV2::validation).omit_none().omissible_at_end(),
    field("checked_candidate", &ComputeSubscriptionCheckResultV2::checked_candidate)
        .omit_none()
        .omissible_at_end(),
    field("reason", &ComputeSubscriptionCheckResultV2::reason).omit_none().omissible_at_end());

}  // namespace norvane_application_api::compute_change
