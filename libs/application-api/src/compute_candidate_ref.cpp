#include "norvane/application_api/compute_change/candidate_ref.hpp"

#include <algorithm>
#include <cctype>
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::compute_change {

std::uint8_t ComputeCandidateRefV2::validate_shape() const {
  const bool blank = std::all_of(candidate_ref.begin(), candidate_ref.end(),
                                 [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; });
  if (blank || candidate_revision == 0) return 1;
  return shape_valid;
}

}  // namespace norvane_application_api::compute_change

namespace norvane_application_api::compute_change {
NORVANE_JSON_DEFINE(ComputeCandidateRefV2);
}  // namespace norvane_application_api::compute_change
