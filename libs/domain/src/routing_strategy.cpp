/*
 * Validates routing limits, candidate lists and keyword lists. The three checks are independent;
 * each stops at the first broken rule and returns a code for the kind of failure, which does not
 * say which field or entry was at fault.
 */
#include "norvane/domain/routing/strategy.hpp"

#include <limits>
#include <set>
#include <string_view>

#include "norvane/domain/publication/projection.hpp"
#include "text_rules.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::routing::strategy {

NORVANE_JSON_DEFINE(CandidateSelectionV1);
NORVANE_JSON_DEFINE(RoutingLimitsV1);
NORVANE_JSON_DEFINE(CapabilityRequirementsV1);

std::uint8_t RoutingLimitsV1::validate() const {
  constexpr std::uint8_t out_of_bounds = 3;
  // The window is optional, but when present it must be positive and fit a signed 64-bit integer.
  constexpr auto largest_signed = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
  if (context_window_tokens && (*context_window_tokens == 0 || *context_window_tokens > largest_signed))
    return out_of_bounds;
  if (maximum_attempts < 1 || maximum_attempts > 64) return out_of_bounds;
  if (request_timeout_ms < 1'000 || request_timeout_ms > 3'600'000) return out_of_bounds;
  // Relies on the request timeout having been bounded just above. A request timeout of 1'000
  // leaves 1'000 as the one allowed attempt timeout.
  if (attempt_timeout_ms < 1'000 || attempt_timeout_ms > request_timeout_ms) return out_of_bounds;
  return valid;
}

std::uint8_t validate_candidates(const std::vector<CandidateSelectionV1>& candidates) {
  constexpr std::uint8_t wrong_count = 4;
  constexpr std::uint8_t bad_binding = 5;
  if (candidates.empty() || candidates.size() > 128) return wrong_count;
  // The views point into the candidates, which outlive this set.
  std::set<std::string_view> seen_bindings;
  for (const CandidateSelectionV1& candidate : candidates) {
    if (!publication::valid_reference(candidate.binding_id)) return bad_binding;
    if (!seen_bindings.insert(candidate.binding_id).second) return bad_binding;
  }
  return valid;
}

std::uint8_t validate_keywords(const std::vector<std::string>& keywords) {
  constexpr std::uint8_t bad_keyword = 8;
  if (keywords.size() > 64) return bad_keyword;
  // Owns its strings, since each lowered copy is a temporary. An empty keyword list passes.
  std::set<std::string> lowered_keywords;
  for (const std::string& keyword : keywords) {
    if (!text_rules::checked_text(keyword, 1, 64)) return bad_keyword;
    std::optional<std::string> lowered = text_rules::unicode_lower(keyword);
    // Uniqueness is judged after lowering, so "Sale" and "SALE" count as duplicates.
    if (!lowered || !lowered_keywords.insert(std::move(*lowered)).second) return bad_keyword;
  }
  return valid;
}

}  // namespace norvane_domain::routing::strategy
