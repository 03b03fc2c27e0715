#pragma once

#include <cstdint>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_application_api::compute_change {

namespace codec = norvane_domain::json::codec;

// Names one protected input: the secret itself never travels in a control request, only this reference.
struct ComputeCandidateRefV2 {
  std::string candidate_ref;
  std::uint64_t candidate_revision = 0;

  // 255 when the reference is usable; 1 when it is blank after trimming white space or its revision is 0.
  std::uint8_t validate_shape() const;
  friend bool operator==(const ComputeCandidateRefV2&, const ComputeCandidateRefV2&) = default;
};
NORVANE_JSON_RECORD(ComputeCandidateRefV2, "ComputeCandidateRefV2", codec::strict,
                    codec::field("candidate_ref", &ComputeCandidateRefV2::candidate_ref),
                    codec::field("candidate_revision", &ComputeCandidateRefV2::candidate_revision));

inline constexpr std::uint8_t shape_valid = 255;

}  // namespace norvane_application_api::compute_change
