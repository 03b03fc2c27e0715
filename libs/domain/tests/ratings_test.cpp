/*
 * Checks the JSON form of the rating records: a single rating value, the configuration it applies
 * to, a resolved rating that combines them, and the reference to a snapshot. Rows with one input
 * and one expected text go through check_value_rows, and rows with repeated members go through
 * check_text_rows. An accepted row gives the members in their fixed order, and a refused row gives
 * the full error message, so both the order and the wording are part of what is tested. The tagged
 * types accept only the members that belong to the tag in the input.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <string>

#include "norvane/domain/compute/ratings.hpp"
#include "norvane/domain/json/codec.hpp"

namespace norvane_domain::compute::ratings {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

// The state member decides which other members may appear: the two scored states take a number and
// two texts, while unknown takes only a reason.
TEST(RatingValue, ScoresKeepTheirKindAndAnyU8) {
  // The whole u8 range is accepted, so 255 passes with no tighter upper limit and 256 fails. A
  // score is a whole number of tenths, so 8.7 has to be sent as 87. The state may stand last in
  // the input but is written first. Empty texts are kept as given. Members of another state are
  // refused, as with score_tenths beside unknown.
  check_value_rows<RatingValueV1>({
      {R"({"score_tenths":0,"evidence_ref":"","method_revision":"","state":"reference"})",
       R"({"state":"reference","score_tenths":0,"evidence_ref":"","method_revision":""})"},
      {R"({"state":"estimated","score_tenths":255,"evidence_ref":"e","method_revision":"m"})",
       R"({"state":"estimated","score_tenths":255,"evidence_ref":"e","method_revision":"m"})"},
      {R"({"reason":"rating_not_collected","state":"unknown"})",
       R"({"state":"unknown","reason":"rating_not_collected"})"},
      {R"({"state":"reference","score_tenths":256,"evidence_ref":"e","method_revision":"m"})",
       "error: invalid value: integer `256`, expected u8"},
      {R"({"state":"reference","score_tenths":-1,"evidence_ref":"e","method_revision":"m"})",
       "error: invalid value: integer `-1`, expected u8"},
      {R"({"state":"reference","score_tenths":8.7,"evidence_ref":"e","method_revision":"m"})",
       "error: invalid type: floating point `8.7`, expected u8"},
      {R"({"state":"estimated","score_tenths":1,"evidence_ref":1,"method_revision":"m"})",
       "error: invalid type: integer `1`, expected a string"},
      {R"({"state":"reference","score_tenths":87,"evidence_ref":"e"})", "error: missing field `method_revision`"},
      {R"({"state":"unknown","reason":"rating_not_collected","score_tenths":1})",
       "error: unknown field `score_tenths`, expected `reason`"},
      {R"({"state":"reference","score_tenths":1,"evidence_ref":"e","method_revision":"m","reason":"x"})",
       "error: unknown field `reason`, expected one of `score_tenths`, `evidence_ref`, `method_revision`"},
      {R"({"state":"unknown","reason":"not_collected"})",
       "error: unknown variant `not_collected`, expected one of `identity_unresolved`, "
       "`configuration_not_in_snapshot`, `rating_not_collected`"},
      {R"({"state":"scored"})", "error: unknown variant `scored`, expected one of `reference`, `estimated`, `unknown`"},
      {R"({"reason":"rating_not_collected"})", "error: missing field `state`"},
      {R"(["unknown","rating_not_collected"])",
       "error: invalid type: sequence, expected internally tagged enum RatingValueV1"},
  });
  // Each repeated member has the same value both times and is still refused, so equal duplicates
  // are not merged.
  check_text_rows<RatingValueV1>({
      {R"({"state":"unknown","state":"unknown","reason":"rating_not_collected"})", "error: duplicate field `state`"},
      {R"({"state":"unknown","reason":"rating_not_collected","reason":"rating_not_collected"})",
       "error: duplicate field `reason`"},
  });
  // Read once more as a value, because the rows above compare only text and cannot show which
  // alternative the record holds.
  auto estimated = json::codec::from_value<RatingValueV1>(
      testing::parsed(R"({"state":"estimated","score_tenths":87,"evidence_ref":"e","method_revision":"m"})"));
  ASSERT_TRUE(estimated);
  EXPECT_EQ(*estimated, RatingValueV1(EstimatedScore{87, "e", "m"}));
  // The number and both texts are equal, so only the kind of score sets these two apart. Comparing
  // by content alone would mix an estimate with a reference.
  EXPECT_NE(*estimated, RatingValueV1(ReferenceScore{87, "e", "m"}));
}

TEST(RatingConfiguration, OneMemberPerKind) {
  // Each kind takes exactly one further member. Both fixed and profile carry a profile text, so
  // the kind must be kept to tell them apart. A token budget fills a u32: 4294967295 passes and
  // 4294967296 fails. Zero tokens, a disabled toggle and an empty profile are all valid values,
  // not absent ones. The string "true" is not taken as a boolean.
  check_value_rows<NativeRatingConfigurationV1>({
      {R"({"tokens":0,"kind":"budget"})", R"({"kind":"budget","tokens":0})"},
      {R"({"kind":"budget","tokens":4294967295})", R"({"kind":"budget","tokens":4294967295})"},
      {R"({"kind":"fixed","profile":"high"})", R"({"kind":"fixed","profile":"high"})"},
      {R"({"kind":"profile","profile":"high"})", R"({"kind":"profile","profile":"high"})"},
      {R"({"kind":"profile","profile":""})", R"({"kind":"profile","profile":""})"},
      {R"({"kind":"toggle","enabled":false})", R"({"kind":"toggle","enabled":false})"},
      {R"({"kind":"budget","tokens":4294967296})", "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"kind":"budget","tokens":-1})", "error: invalid value: integer `-1`, expected u32"},
      {R"({"kind":"toggle","enabled":"true"})", "error: invalid type: string \"true\", expected a boolean"},
      {R"({"kind":"toggle"})", "error: missing field `enabled`"},
      {R"({"kind":"toggle","enabled":true,"profile":"p"})", "error: unknown field `profile`, expected `enabled`"},
      {R"({"kind":"budget","tokens":1,"enabled":true})", "error: unknown field `enabled`, expected `tokens`"},
      {R"({"kind":"profile","profile":"high","parameter":"effort"})",
       "error: unknown field `parameter`, expected `profile`"},
      {R"({"kind":"profile","profile":"high","render_mode":"x"})",
       "error: unknown field `render_mode`, expected `profile`"},
      {R"({"kind":"effort","profile":"high"})",
       "error: unknown variant `effort`, expected one of `fixed`, `toggle`, `profile`, `budget`"},
  });
  // In the first row the second kind arrives after the tokens, so a repeated tag is noticed
  // wherever it stands.
  check_text_rows<NativeRatingConfigurationV1>({
      {R"({"kind":"budget","tokens":1,"kind":"budget"})", "error: duplicate field `kind`"},
      {R"({"kind":"budget","tokens":1,"tokens":1})", "error: duplicate field `tokens`"},
  });
}

// The shortest valid score, shared by the overall, coding and tool members so that the rows can
// concentrate on the members around them.
constexpr std::string_view unknown_score = R"({"state":"unknown","reason":"configuration_not_in_snapshot"})";

// Adds the two required requested members in front of the given ones. The argument is spliced in
// after a comma, so it must hold at least one member, with no braces and no comma at its end.
std::string resolved(std::string_view members) {
  return R"({"requested_model":"gpt-5","requested_configuration":{"kind":"toggle","enabled":true},)" +
         std::string(members) + "}";
}

TEST(ResolvedRating, MatchesAreWrittenAsNullWhenNone) {
  // Member text without braces, in written order with overall first; one row below relies on that
  // order when it cuts the text at "coding".
  const std::string scores = R"("overall":)" + std::string(unknown_score) + R"(,"coding":)" +
                             std::string(unknown_score) + R"(,"tool":)" + std::string(unknown_score);
  // The canonical form when nothing matched: both matched members are present as null. Inputs that
  // leave out one or both must come back as this text.
  const std::string without_matches = resolved(R"("matched_model":null,"matched_configuration":null,)" + scores);
  // The matched profile is an empty text and must stay so, since it is a match and not the absence
  // of one.
  const std::string matched = resolved(
      R"("matched_model":"gpt-5-mini","matched_configuration":{"kind":"fixed","profile":""},)" + scores);
  // The two matches are independent: a row with only matched_model keeps it and gets a null
  // matched_configuration. Null is accepted for the matches alone; for a score or requested_model
  // it is a type error. To test a null overall, the row cuts the real one away by starting at
  // "coding", because keeping it would repeat the member.
  check_value_rows<ResolvedModelRatingV1>({
      {resolved(scores), without_matches},
      {resolved(R"("matched_model":null,)" + scores), without_matches},
      {without_matches, without_matches},
      {matched, matched},
      {R"({"tool":)" + std::string(unknown_score) + R"(,"matched_model":"m","overall":)" + std::string(unknown_score) +
           R"(,"requested_configuration":{"kind":"budget","tokens":2},"coding":)" + std::string(unknown_score) +
           R"(,"requested_model":"r"})",
       R"({"requested_model":"r","requested_configuration":{"kind":"budget","tokens":2},"matched_model":"m",)"
       R"("matched_configuration":null,"overall":)" +
           std::string(unknown_score) + R"(,"coding":)" + std::string(unknown_score) + R"(,"tool":)" +
           std::string(unknown_score) + "}"},
      {resolved(R"("overall":)" + std::string(unknown_score) + R"(,"coding":)" + std::string(unknown_score)),
       "error: missing field `tool`"},
      {R"({"requested_configuration":{"kind":"toggle","enabled":true},)" + scores + "}",
       "error: missing field `requested_model`"},
      {resolved(R"("overall":null,)" + scores.substr(scores.find("\"coding\""))),
       "error: invalid type: null, expected internally tagged enum RatingValueV1"},
      {R"({"requested_model":null})", "error: invalid type: null, expected a string"},
      {resolved(scores + R"(,"score":1)"),
       "error: unknown field `score`, expected one of `requested_model`, `requested_configuration`, "
       "`matched_model`, `matched_configuration`, `overall`, `coding`, `tool`"},
  });
  // Members that may be absent still may not appear twice.
  check_text_rows<ResolvedModelRatingV1>({
      {resolved(R"("matched_model":"a","matched_model":"b",)" + scores), "error: duplicate field `matched_model`"},
  });
}

TEST(RatingSnapshotRef, OpaqueTextsInFixedOrder) {
  // The texts are not interpreted, so "not-a-digest" and empty strings are accepted, but all three
  // members must be present. The array form is refused here, although plan drafts and operation
  // records accept one.
  check_value_rows<RatingSnapshotRefV1>({
      {R"({"scale_version":"10","digest":"not-a-digest","version":"2026-05"})",
       R"({"version":"2026-05","digest":"not-a-digest","scale_version":"10"})"},
      {R"({"version":"","digest":"","scale_version":""})", R"({"version":"","digest":"","scale_version":""})"},
      {R"({"version":"v","digest":"d"})", "error: missing field `scale_version`"},
      {R"({"version":"v","scale_version":"s"})", "error: missing field `digest`"},
      {R"({"version":"v","digest":"d","scale_version":"s","generation":1})",
       "error: unknown field `generation`, expected one of `version`, `digest`, `scale_version`"},
      {R"(["v","d","s"])", "error: invalid type: sequence, expected struct RatingSnapshotRefV1"},
  });
  // A list keeps the order it was given, b before a, and is not sorted as the allowed plan ids
  // are.
  check_value_rows<std::vector<RatingSnapshotRefV1>>({
      {"[]", "[]"},
      {R"([{"version":"b","digest":"d","scale_version":"s"},{"version":"a","digest":"d","scale_version":"s"}])",
       R"([{"version":"b","digest":"d","scale_version":"s"},{"version":"a","digest":"d","scale_version":"s"}])"},
  });
  // The second version comes after all three members have been read, so a record that is already
  // complete still fails.
  check_text_rows<RatingSnapshotRefV1>({
      {R"({"version":"v","digest":"d","scale_version":"s","version":"v"})", "error: duplicate field `version`"},
  });
}

}  // namespace
}  // namespace norvane_domain::compute::ratings
