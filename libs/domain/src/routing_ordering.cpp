/*
 * Checks that a group's pinned ratings support the kind of ordering it claims. Ratings are first
 * tied to the group's candidates and range-checked, whatever the ordering; the evidence variant
 * then picks the final test. An explicit order needs nothing more, a rating guard limits the score
 * gap to an anchor, and the remaining case compares neighbouring candidates. Each failure gives
 * the same ordering_unjustified error.
 */
#include <variant>

#include "norvane/domain/routing/ordering.hpp"

namespace norvane_domain::routing::ordering {

namespace {

// Both bounds are inclusive, in tenths: 0.5 to 5.0.
constexpr std::uint8_t lowest_score_tenths = 5;
constexpr std::uint8_t highest_score_tenths = 50;

// Whether `next` may follow `current` in a group ordered by rating: score descending, then model
// configuration id and binding id ascending, texts compared byte by byte.
bool ordering_pair_in_order(const AttemptOwnedCandidateV1& current, std::uint8_t current_score,
                            const AttemptOwnedCandidateV1& next, std::uint8_t next_score) {
  if (next_score != current_score) return next_score < current_score;
  if (current.model_configuration_id != next.model_configuration_id) {
    return current.model_configuration_id < next.model_configuration_id;
  }
  // Equality passes, so two entries with the same ids are not rejected here.
  return current.binding_id <= next.binding_id;
}

}  // namespace

std::expected<void, CompiledPlanError> validate_ordering_facts(const MaterializedModelGroupV1& group) {
  const auto unjustified = std::unexpected(CompiledPlanError(CompiledPlanError::Kind::ordering_unjustified));
  const auto candidate_of = [&group](const std::string& binding_id) -> const AttemptOwnedCandidateV1* {
    for (const auto& candidate : group.candidates) {
      if (candidate.binding_id == binding_id) return &candidate;
    }
    return nullptr;
  };
  const bool explicit_order = std::holds_alternative<ExplicitOrder>(group.ordering_evidence);

  for (const auto& [binding_id, fact] : group.pinned_ratings) {
    if (!candidate_of(binding_id)) return unjustified;
  }
  // An explicit order may leave candidates unrated; the other kinds read scores for the whole
  // group.
  if (!explicit_order) {
    // Every key is a binding id already, so a rating for every candidate makes the two sets equal.
    for (const auto& candidate : group.candidates) {
      if (!group.pinned_ratings.contains(candidate.binding_id)) return unjustified;
    }
  }
  for (const auto& [binding_id, fact] : group.pinned_ratings) {
    // The dereference relies on the first loop having found a candidate for each key.
    if (fact.model_configuration_id != candidate_of(binding_id)->model_configuration_id ||
        fact.overall_score_tenths < lowest_score_tenths || fact.overall_score_tenths > highest_score_tenths) {
      return unjustified;
    }
  }

  if (explicit_order) return {};
  if (const auto* guard = std::get_if<CheapestWithRatingGuard>(&group.ordering_evidence)) {
    const auto anchor = group.pinned_ratings.find(guard->quality_anchor_binding_id);
    if (anchor == group.pinned_ratings.end()) return unjustified;
    const int anchor_score = anchor->second.overall_score_tenths;
    for (const auto& [binding_id, fact] : group.pinned_ratings) {
      // With an anchor at 45 and a maximum gap of 5, a score of 40 passes and 39 fails.
      if (anchor_score - static_cast<int>(fact.overall_score_tenths) > guard->maximum_score_gap_tenths) {
        return unjustified;
      }
    }
    return {};
  }
  // Writing i + 1 < size() keeps an empty group from wrapping around, as size() - 1 would. The
  // at() calls find their keys because each candidate was shown to be rated above.
  for (std::size_t i = 0; i + 1 < group.candidates.size(); ++i) {
    const auto& current = group.candidates[i];
    const auto& next = group.candidates[i + 1];
    if (!ordering_pair_in_order(current, group.pinned_ratings.at(current.binding_id).overall_score_tenths,
                                next, group.pinned_ratings.at(next.binding_id).overall_score_tenths)) {
      return unjustified;
    }
  }
  return {};
}

}  // namespace norvane_domain::routing::ordering
