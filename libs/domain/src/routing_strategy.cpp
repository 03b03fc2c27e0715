#include "norvane/domain/routing/strategy.hpp"

#include <limits>

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing::strategy {

NORVANE_JSON_DEFINE(CandidateSelectionV1);
NORVANE_JSON_DEFINE(RoutingLimitsV1);
NORVANE_JSON_DEFINE(CapabilityRequirementsV1);

std::uint8_t RoutingLimitsV1::validate() const {
  constexpr std::uint8_t out_of_bounds = 3;
  constexpr auto largest_signed = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (context_window_tokens && (*context_window_tokens == 0 || *context_window_tokens > largest_signed))
    return out_of_bounds;
  if (maximum_attempts < 1 || maximum_attempts > 64) return out_of_bounds;
  if (request_timeout_ms < 1'000 || request_timeout_ms > 3'600'000) return out_of_bounds;
  if (attempt_timeout_ms < 1'000 || attempt_timeout_ms > request_timeout_ms) return out_of_bounds;
  return valid;
}

}  // namespace norvane_domain::routing::strategy
