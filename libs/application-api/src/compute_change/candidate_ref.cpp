#include "norvane/application_api/compute_change/candidate_ref.hpp"

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/text/unicode.hpp"

namespace norvane_application_api::compute_change {

using norvane_domain::text::is_blank;

ShapeChecked ComputeCandidateRefV2::validate_shape() const {
  if (is_blank(candidate_ref) || candidate_revision == 0) return std::unexpected(ComputeShapeError::invalid_shape);
  return {};
}

ShapeChecked ComputeValidationRefV2::validate_shape() const {
  if (is_blank(approval_operation.operation_id) || is_blank(validation_ref) || validation_revision == 0) {
    return std::unexpected(ComputeShapeError::invalid_validation);
  }
  return {};
}

CanonicalDigest ComputeValidationRefV2::digest() const { return CanonicalDigest::of(codec::to_value(*this)); }

NORVANE_JSON_DEFINE(ComputeCandidateRefV2);
NORVANE_JSON_DEFINE(ComputeValidationRefV2);

}  // namespace norvane_application_api::compute_change
