/*
 * Pins how the stored order of a group's candidates is justified by the ratings kept beside it,
 * and how these records are read from and written to JSON. Compact entries become a group in
 * `ordering_group`, and `ordering_outcome` turns the check's answer into one string, so a failed
 * row prints what came back. The order under test is simply the order of the entries. The later
 * tests pair an input text with its rewritten form or an error message, which makes wording and
 * key order part of what they hold fixed.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized_attempts.hpp"
#include "norvane/domain/routing/ordering.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing {
namespace {

using testing::check_value_rows;

// Expected for each refused group in these tests, whichever rule it breaks. The text cannot tell
// the rules apart, so a useful row departs from an accepted group in one respect.
const std::string ordering_unjustified_text =
    "compiled AgentPlan ordering facts do not justify the materialized order";

// Leaving out the third value keeps -1, so {"b", "cfg-b"} gives a candidate with no rating. The
// int leaves room for that marker beside the full uint8 range.
struct OrderingEntry {
  std::string binding_id;
  std::string model_configuration_id;
  int score = -1;  // no pinned rating when negative
};

// Candidates are appended in entry order, while ratings are keyed by binding id, so two rated
// entries with one id would leave a single rating, the later one. A score has to stay at or below
// 255, because 256 would wrap to 0 in the cast.
MaterializedModelGroupV1 ordering_group(MaterializedOrderingV1 ordering,
                                        const std::vector<OrderingEntry>& entries) {
  MaterializedModelGroupV1 group{PrimaryGroup{}, std::move(ordering), {}, {}};
  for (const auto& entry : entries) {
    AttemptOwnedCandidateV1 candidate;
    candidate.binding_id = entry.binding_id;
    candidate.model_configuration_id = entry.model_configuration_id;
    group.candidates.push_back(std::move(candidate));
    // Zero would still count as a rating. A missing key is what makes a candidate unrated.
    if (entry.score >= 0) {
      group.pinned_ratings[entry.binding_id] = {entry.model_configuration_id,
                                                static_cast<std::uint8_t>(entry.score), 3};
    }
  }
  return group;
}

// Success becomes `ok` and a refusal becomes its display text, which lets one EXPECT_EQ serve both
// kinds of row.
std::string ordering_outcome(const MaterializedModelGroupV1& group) {
  auto checked = ordering::validate_ordering_facts(group);
  return checked ? "ok" : checked.error().display();
}

// The two score-ordered kinds want the highest score first, then ascending configuration id, then
// ascending binding id. With 40 against 40, cfg-a goes before cfg-b even though the bindings then
// run b, a. Scores 5 and 50 are the ends of the accepted scale. The explicit kind needs no ratings
// and ignores their order, but a rating that is present must still lie on the scale, so 4 and 255
// fail there too.
TEST(OrderingFacts, ProveTheOrderFromTheGroupsOwnEvidence) {
  const MaterializedOrderingV1 quality = QualityFirst{};
  const MaterializedOrderingV1 free_score = FreeScoreDescending{};
  const MaterializedOrderingV1 explicit_order = ExplicitOrder{};
  // With the anchor at 42 and a gap of 5, the lowest accepted score is 42 - 5 = 37, so 37 passes
  // and 36 fails. A score above the anchor passes whatever the distance: 50 is 8 away and still
  // accepted.
  const MaterializedOrderingV1 guard = CheapestWithRatingGuard{"anchor", 5};
  // Puts `x` ahead of the anchor. One row below lists them the other way round to show that
  // position does not matter to the guard.
  const auto guarded = [](int score) {
    return std::vector<OrderingEntry>{{"x", "cfg-x", score}, {"anchor", "cfg-a", 42}};
  };
  const struct {
    const char* name;
    MaterializedOrderingV1 ordering;
    std::vector<OrderingEntry> entries;
    bool valid;
  } rows[] = {
      {"best first", quality, {{"a", "cfg-a", 45}, {"b", "cfg-b", 40}}, true},
      {"worse first", quality, {{"a", "cfg-a", 40}, {"b", "cfg-b", 45}}, false},
      {"free kind, best first", free_score, {{"a", "cfg-a", 45}, {"b", "cfg-b", 40}}, true},
      {"free kind, worse first", free_score, {{"a", "cfg-a", 40}, {"b", "cfg-b", 45}}, false},
      {"tie, configurations ascending", quality, {{"b", "cfg-a", 40}, {"a", "cfg-b", 40}}, true},
      {"tie, configurations descending", quality, {{"a", "cfg-b", 40}, {"b", "cfg-a", 40}}, false},
      {"tie, configuration a prefix sorts first", quality, {{"b", "cfg", 40}, {"a", "cfg-a", 40}}, true},
      {"tie, bindings ascending", quality, {{"a", "cfg", 40}, {"b", "cfg", 40}}, true},
      {"tie, bindings descending", quality, {{"b", "cfg", 40}, {"a", "cfg", 40}}, false},
      {"byte order: upper case first", quality, {{"B", "cfg", 40}, {"a", "cfg", 40}}, true},
      {"a candidate without rating", quality, {{"a", "cfg-a", 45}, {"b", "cfg-b"}}, false},
      {"single candidate", quality, {{"a", "cfg-a", 30}}, true},
      {"no candidates", quality, {}, true},
      {"lowest score", quality, {{"a", "cfg-a", 5}}, true},
      {"highest score", quality, {{"a", "cfg-a", 50}}, true},
      {"score below the scale", quality, {{"a", "cfg-a", 4}}, false},
      {"score above the scale", quality, {{"a", "cfg-a", 51}}, false},
      {"score 255", explicit_order, {{"a", "cfg-a", 255}}, false},
      {"explicit, any order, no ratings", explicit_order, {{"b", "cfg-b"}, {"a", "cfg-a"}}, true},
      {"explicit, some ratings, against their order",
       explicit_order,
       {{"a", "cfg-a", 10}, {"b", "cfg-b", 40}},
       true},
      {"explicit, score 4", explicit_order, {{"a", "cfg-a", 4}}, false},
      {"guard, 37 within the gap", guard, guarded(37), true},
      {"guard, 36 beyond the gap", guard, guarded(36), false},
      {"guard, above the anchor never counts", guard, guarded(50), true},
      {"guard, order plays no part", guard, {{"anchor", "cfg-a", 42}, {"x", "cfg-x", 50}}, true},
      {"guard, anchor unrated", guard, {{"anchor", "cfg-a"}, {"x", "cfg-x", 42}}, false},
      {"guard, no ratings", CheapestWithRatingGuard{"anchor", 255}, {{"anchor", "cfg-a"}}, false},
      {"guard, gap 0 and equal", CheapestWithRatingGuard{"anchor", 0}, guarded(42), true},
      {"guard, gap 0 and below", CheapestWithRatingGuard{"anchor", 0}, guarded(41), false},
      {"guard, a candidate without rating", guard, {{"anchor", "cfg-a", 42}, {"x", "cfg-x"}}, false},
  };
  // All rows share one assertion, so the streamed name is what identifies the one that failed.
  for (const auto& row : rows) {
    EXPECT_EQ(ordering_outcome(ordering_group(row.ordering, row.entries)),
              row.valid ? "ok" : ordering_unjustified_text)
        << row.name;
  }

  // Facts that do not belong to the group's candidates fail for every kind.
  for (const auto& ordering : {quality, free_score, explicit_order, guard}) {
    // `anchor` is the binding the guard names, so this one-candidate group suits all four kinds
    // and the extra key is what spoils it.
    auto stranger = ordering_group(ordering, {{"anchor", "cfg-a", 42}});
    stranger.pinned_ratings["stranger"] = {"cfg-s", 42, 1};
    EXPECT_EQ(ordering_outcome(stranger), ordering_unjustified_text);
    // The key does match a candidate here, but the rating belongs to another configuration.
    // Matching by binding id alone would let it through.
    auto other_configuration = ordering_group(ordering, {{"anchor", "cfg-a", 42}});
    other_configuration.pinned_ratings["anchor"].model_configuration_id = "cfg-other";
    EXPECT_EQ(ordering_outcome(other_configuration), ordering_unjustified_text);
    // A group with neither candidates nor ratings passes in the table above; one leftover rating
    // is enough to refuse it.
    auto empty = ordering_group(ordering, {});
    empty.pinned_ratings["anchor"] = {"cfg-a", 42, 1};
    EXPECT_EQ(ordering_outcome(empty), ordering_unjustified_text);
  }
}

// An object may hold `kind` at any position, while an array holds it first. Kinds without fields
// drop extra object members, as `x` and `y` show, but the guard refuses them. Lengths in array
// errors are counted after the kind: the guard with just "a" reports 1, and with "a", 5 and 6 it
// reports 3. The gap is a u8, so 255 reads and 256 does not.
TEST(MaterializedOrdering, Forms) {
  check_value_rows<MaterializedOrderingV1>({
      {R"({"kind":"quality_first"})", R"({"kind":"quality_first"})"},
      {R"({"x":1,"kind":"free_score_descending","y":[]})", R"({"kind":"free_score_descending"})"},
      {R"(["explicit_order"])", R"({"kind":"explicit_order"})"},
      {R"({"maximum_score_gap_tenths":5,"quality_anchor_binding_id":"a","kind":"cheapest_with_rating_guard"})",
       R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":"a","maximum_score_gap_tenths":5})"},
      {R"(["cheapest_with_rating_guard","a",255])",
       R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":"a","maximum_score_gap_tenths":255})"},
      {R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":"a","maximum_score_gap_tenths":5,"x":1})",
       "error: unknown field `x`, expected `quality_anchor_binding_id` or `maximum_score_gap_tenths`"},
      {R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":"a"})",
       "error: missing field `maximum_score_gap_tenths`"},
      {R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":"a","maximum_score_gap_tenths":256})",
       "error: invalid value: integer `256`, expected u8"},
      {R"(["cheapest_with_rating_guard","a"])",
       "error: invalid length 1, expected struct variant MaterializedOrderingV1::CheapestWithRatingGuard "
       "with 2 elements"},
      {R"(["quality_first",1])", "error: invalid length 1, expected 0 elements in sequence"},
      {R"(["cheapest_with_rating_guard","a",5,6])",
       "error: invalid length 3, expected 2 elements in sequence"},
      {R"({"x":1})", "error: missing field `kind`"},
      {R"({"kind":"cheapest"})",
       "error: unknown variant `cheapest`, expected one of `quality_first`, `cheapest_with_rating_guard`, "
       "`free_score_descending`, `explicit_order`"},
      {R"("quality_first")",
       "error: invalid type: string \"quality_first\", expected internally tagged enum "
       "MaterializedOrderingV1"},
      {R"({"kind":"cheapest_with_rating_guard","quality_anchor_binding_id":1,"maximum_score_gap_tenths":5})",
       "error: invalid type: integer `1`, expected a string"},
  });
  // A second `kind` is refused even when it repeats the same value.
  EXPECT_EQ(testing::from_text_written<MaterializedOrderingV1>(
                R"({"kind":"quality_first","kind":"quality_first"})"),
            "error: duplicate field `kind`");
}

// Reading checks the shape and the u8 range, not the rating scale: 255 is read here, although the
// ordering check refuses it. A rating count of 0 is read as well.
TEST(MaterializedRatingFact, Forms) {
  check_value_rows<MaterializedRatingFactV1>({
      {R"({"rating_count":9,"overall_score_tenths":42,"model_configuration_id":"m"})",
       R"({"model_configuration_id":"m","overall_score_tenths":42,"rating_count":9})"},
      {R"(["m",255,0])", R"({"model_configuration_id":"m","overall_score_tenths":255,"rating_count":0})"},
      {R"(["m",42])", "error: invalid length 2, expected struct MaterializedRatingFactV1 with 3 elements"},
      {R"({"model_configuration_id":"m","overall_score_tenths":42})", "error: missing field `rating_count`"},
      {R"({"model_configuration_id":"m","overall_score_tenths":null,"rating_count":1})",
       "error: invalid type: null, expected u8"},
      {R"({"model_configuration_id":"m","overall_score_tenths":4,"rating_count":1,"x":0})",
       "error: unknown field `x`, expected one of `model_configuration_id`, `overall_score_tenths`, "
       "`rating_count`"},
      {"1", "error: invalid type: integer `1`, expected struct MaterializedRatingFactV1"},
  });
}

// Empty ratings and candidates are written as {} and [] instead of being left out, so a group's
// text keeps the same four members.
TEST(MaterializedModelGroup, WritesEveryMemberWithRatingsInKeyByteOrder) {
  auto group = ordering_group(ExplicitOrder{}, {});
  EXPECT_EQ(
      json::codec::to_compact(group),
      R"({"group_id":"primary","ordering_evidence":{"kind":"explicit_order"},"pinned_ratings":{},"candidates":[]})");
  // Inserted as b, B, a and written as B, a, b, since `B` is byte 0x42, `a` is 0x61 and `b` is
  // 0x62. The scores 5, 6 and 7 differ so that a value written under the wrong key shows.
  group.pinned_ratings["b"] = {"m", 5, 1};
  group.pinned_ratings["B"] = {"m", 6, 2};
  group.pinned_ratings["a"] = {"m", 7, 3};
  EXPECT_EQ(json::codec::to_compact(group.pinned_ratings),
            R"({"B":{"model_configuration_id":"m","overall_score_tenths":6,"rating_count":2},)"
            R"("a":{"model_configuration_id":"m","overall_score_tenths":7,"rating_count":3},)"
            R"("b":{"model_configuration_id":"m","overall_score_tenths":5,"rating_count":1}})");
}

}  // namespace
}  // namespace norvane_domain::routing
