#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "norvane/application_api/protocol/operation.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The two references the compute-source workflow names things by, and what their shape checks answer.
namespace norvane_application_api::compute_change {

namespace codec = norvane_domain::json::codec;
using norvane_application_api::protocol::OperationReferenceV1;
using norvane_domain::change::CanonicalDigest;

// Why a shape check refused. Callers only tell success from failure and answer with one code of their own.
enum class ComputeShapeError : std::uint8_t {
  wrong_schema,        // a change of another schema id
  invalid_shape,       // a blank identifier, a zero revision, or an edit that does not fit the change
  invalid_validation,  // the validation backing a change is not a usable reference
};

using ShapeChecked = std::expected<void, ComputeShapeError>;

// Names a candidate the daemon holds at one revision; also names a protected input, so that the secret
// itself never travels in a control request. Texts are kept exactly as received; only the check looks at
// them.
struct ComputeCandidateRefV2 {
  std::string candidate_ref;
  std::uint64_t candidate_revision = 0;

  // Refuses (invalid_shape) a reference whose text is blank (Unicode White_Space only) or whose revision is 0.
  ShapeChecked validate_shape() const;
  friend bool operator==(const ComputeCandidateRefV2&, const ComputeCandidateRefV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateRefV2, "ComputeCandidateRefV2", codec::strict,
                    codec::field("candidate_ref", &ComputeCandidateRefV2::candidate_ref),
                    codec::field("candidate_revision", &ComputeCandidateRefV2::candidate_revision));

// A validation the daemon performed (a subscription check's outcome, say) and the operation that approved
// it. The operation reference keeps its own reader, which drops members it does not know.
struct ComputeValidationRefV2 {
  OperationReferenceV1 approval_operation;
  std::string validation_ref;
  std::uint64_t validation_revision = 0;

  // Refuses (invalid_validation) a blank operation id, then a blank reference or a zero revision. The
  // operation's state, sequence and cancellable flag are never looked at.
  ShapeChecked validate_shape() const;
  // The canonical digest of the written object: what a release of the validation is registered under.
  CanonicalDigest digest() const;
  friend bool operator==(const ComputeValidationRefV2&, const ComputeValidationRefV2&) = default;
};
NORVANE_JSON_RECORD(ComputeValidationRefV2, "ComputeValidationRefV2", codec::strict,
                    codec::field("approval_operation", &ComputeValidationRefV2::approval_operation),
                    codec::field("validation_ref", &ComputeValidationRefV2::validation_ref),
                    codec::field("validation_revision", &ComputeValidationRefV2::validation_revision));

}  // namespace norvane_application_api::compute_change
