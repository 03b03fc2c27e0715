/*
 * Checks the model catalogue's query and result, two tagged unions with the kinds `reference` and
 * `ratings`. Tables of JSON texts fix what each union accepts, how it is written and which error a
 * bad text gives, including the snapshot selection nested in a ratings query. A further test pairs
 * queries with results to see whether their kinds match, and stored replies go through a round
 * trip at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/model_catalog/query.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::model_catalog {
namespace {

using namespace test_support;

// Member order matters to the tests: the array `["toggle","thinking",true,"explicit_native"]` is
// expected to read as this same object.
constexpr std::string_view toggle_control =
    R"({"kind":"toggle","parameter":"thinking","enabled":true,"render_mode":"explicit_native"})";

// Both arguments are pasted in as raw JSON, which lets a row pass a value of the wrong shape, such
// as a bare string for the snapshot or null for the items.
std::string ratings_query(std::string_view snapshot, std::string_view items = "[]") {
  return R"({"kind":"ratings","query":{"snapshot":)" + std::string(snapshot) + R"(,"items":)" + std::string(items) +
         "}}";
}

TEST(ModelCatalogQuery, ReadsTheArgumentAndWritesKindFirst) {
  // The rows below send this item twice in one list: equal query ids are neither merged nor
  // refused, and the order of items is kept.
  const std::string item = R"({"query_id":"q","model_configuration_id":"m","exact_native_reasoning":)" +
                           std::string(toggle_control) + "}";
  // A zero budget breaks the control's own rules; on this path it is forwarded as read.
  const std::string zero_budget =
      R"({"query_id":"","model_configuration_id":"","exact_native_reasoning":)"
      R"({"kind":"budget","parameter":"p","tokens":0,"render_mode":"no_control_parameter"}})";
  // Also the expected text for `{"kind":"latest","version":"x"}`, because `latest` has no members
  // and drops the extra one.
  const std::string latest = R"({"kind":"latest"})";
  // The outer `kind` must be a name, so 0 is refused there, while the nested snapshot takes the
  // index 0 for `latest` and 1 for `version`, and 2 is out of range. Whichever way it came in, the
  // name is written. Kinds with a member refuse any other: `result` belongs to the answer, so a
  // ratings query rejects it. Items may be arrays too, but need all three elements.
  check_value_rows<ModelCatalogQueryV1>({
      {R"({"model_configuration_id":"m","kind":"reference"})", R"({"kind":"reference","model_configuration_id":"m"})"},
      {R"(["reference",""])", R"({"kind":"reference","model_configuration_id":""})"},
      {R"({"kind":"Reference","model_configuration_id":"m"})",
       "error: unknown variant `Reference`, expected `reference` or `ratings`"},
      {R"({"kind":0})", "error: invalid type: integer `0`, expected variant identifier"},
      {R"({"kind":"reference"})", "error: missing field `model_configuration_id`"},
      {R"({"kind":"reference","model_configuration_id":"m","query":{}})",
       "error: unknown field `query`, expected `model_configuration_id`"},
      {R"({"kind":"ratings","result":{}})", "error: unknown field `result`, expected `query`"},
      {"[]", "error: missing field `kind`"},
      {R"(["ratings"])", "error: invalid length 0, expected struct variant ModelCatalogQueryV1::Ratings with 1 element"},
      {"null", "error: invalid type: null, expected internally tagged enum ModelCatalogQueryV1"},
      // The snapshot selection inside the query also names its variant by position.
      {ratings_query(R"({"kind":1,"version":"v"})"), ratings_query(R"({"kind":"version","version":"v"})")},
      {ratings_query(R"({"kind":0,"version":"v"})"), ratings_query(latest)},
      {ratings_query(R"({"kind":2})"), "error: invalid value: integer `2`, expected variant index 0 <= i < 2"},
      {ratings_query(R"({"kind":"latest","version":"x"})"), ratings_query(latest)},
      {ratings_query(R"({"version":"v","kind":"version"})"), ratings_query(R"({"kind":"version","version":"v"})")},
      {ratings_query(R"(["version","v"])"), ratings_query(R"({"kind":"version","version":"v"})")},
      {ratings_query(R"({"kind":"Latest"})"), "error: unknown variant `Latest`, expected `latest` or `version`"},
      {ratings_query(R"({"kind":"version"})"), "error: missing field `version`"},
      {ratings_query(R"({"kind":"version","version":"v","note":"n"})"),
       "error: unknown field `note`, expected `version`"},
      {ratings_query(R"("latest")"),
       "error: invalid type: string \"latest\", expected internally tagged enum RatingSnapshotSelectionV1"},
      {ratings_query(latest, "[" + item + "," + item + "," + zero_budget + "]"),
       ratings_query(latest, "[" + item + "," + item + "," + zero_budget + "]")},
      {ratings_query(latest, R"([["q","m",["toggle","thinking",true,"explicit_native"]]])"),
       ratings_query(latest, "[" + item + "]")},
      {ratings_query(latest, R"([["q","m"]])"),
       "error: invalid length 2, expected struct ModelRatingQueryItemV1 with 3 elements"},
      {ratings_query(latest, R"([{"query_id":"q","model":"m"}])"),
       "error: unknown field `model`, expected one of `query_id`, `model_configuration_id`, `exact_native_reasoning`"},
      {ratings_query(latest, "null"), "error: invalid type: null, expected a sequence"},
      {R"({"kind":"ratings","query":{"snapshot":{"kind":"latest"},"items":[],"limit":1}})",
       "error: unknown field `limit`, expected `snapshot` or `items`"},
      {R"({"kind":"ratings","query":[{"kind":"latest"}]})",
       "error: invalid length 1, expected struct ResolveModelRatingsV1 with 2 elements"},
  });
}

TEST(RatingSnapshotSelection, TakesOnlyANamedTagOnItsOwn) {
  // The same type follows another rule when it is not nested in a query:
  // `{"kind":1,"version":"v"}` is refused here, although ratings_query with that snapshot reads it
  // as `version`. Extra content also depends on the form: `latest` ignores a `version` member in
  // an object but refuses a second element in an array.
  check_value_rows<RatingSnapshotSelectionV1>({
      {R"({"version":"v","kind":"version"})", R"({"kind":"version","version":"v"})"},
      {R"({"kind":"latest","version":"x"})", R"({"kind":"latest"})"},
      {R"({"kind":1,"version":"v"})", "error: invalid type: integer `1`, expected variant identifier"},
      {R"(["version"])",
       "error: invalid length 0, expected struct variant RatingSnapshotSelectionV1::Version with 1 element"},
      {R"(["latest","x"])", "error: invalid length 1, expected 0 elements in sequence"},
  });
}

// A rating with nothing matched: both matched members are null and the three scores are objects
// giving a state and a reason. It is in writer order, since it appears in inputs and expected
// texts alike.
constexpr std::string_view resolved_rating =
    R"({"requested_model":"m","requested_configuration":{"kind":"fixed","profile":"p"},"matched_model":null,)"
    R"("matched_configuration":null,"overall":{"state":"unknown","reason":"identity_unresolved"},)"
    R"("coding":{"state":"unknown","reason":"identity_unresolved"},)"
    R"("tool":{"state":"unknown","reason":"identity_unresolved"}})";

TEST(ModelCatalogResult, ReadsEitherAnswer) {
  const std::string snapshot_ref = R"({"version":"v","digest":"d","scale_version":"s"})";
  const std::string answered = R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref +
                               R"(,"items":[{"query_id":"q","rating":)" + std::string(resolved_rating) + "}]}}";
  // The array form nests three deep: the result is the snapshot reference followed by the item
  // list, and each item is the query id followed by its rating. An unresolved rating still has to
  // be a full object; null and a missing member are both errors, each with its own message. An
  // empty item list is a valid answer.
  check_value_rows<ModelCatalogResultV1>({
      {answered, answered},
      {R"({"result":{"items":[],"snapshot_ref":)" + snapshot_ref + R"(},"kind":"ratings"})",
       R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref + R"(,"items":[]}})"},
      {R"({"kind":"ratings","result":[)" + snapshot_ref + R"(,[["q",)" + std::string(resolved_rating) + "]]]}",
       answered},
      {R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref + R"(,"items":[{"query_id":"q","rating":null}]}})",
       "error: invalid type: null, expected struct ResolvedModelRatingV1"},
      {R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref + R"(,"items":[{"query_id":"q"}]}})",
       "error: missing field `rating`"},
      {R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref + R"(,"items":[],"note":1}})",
       "error: unknown field `note`, expected `snapshot_ref` or `items`"},
      {R"({"kind":"ratings","result":{"snapshot_ref":)" + snapshot_ref + R"(,"items":[{"query_id":"q","rating":)" +
           std::string(resolved_rating) + R"(,"score":1}]}})",
       "error: unknown field `score`, expected `query_id` or `rating`"},
      {R"({"kind":"reference","model":null})", "error: invalid type: null, expected struct ModelReferenceViewV1"},
      {R"({"kind":"reference","result":{}})", "error: unknown field `result`, expected `model`"},
      {R"(["reference"])",
       "error: invalid length 0, expected struct variant ModelCatalogResultV1::Reference with 1 element"},
      {R"({"kind":"Ratings"})", "error: unknown variant `Ratings`, expected `reference` or `ratings`"},
  });
  // Read directly, without the union around it, the item reports its own length: one element of
  // two.
  check_value_rows<ModelRatingResultItemV1>({
      {R"(["q"])", "error: invalid length 1, expected struct ModelRatingResultItemV1 with 2 elements"},
  });
  // An empty array is a length error for a plain record, whereas for the tagged query above it
  // means that `kind` is missing.
  check_value_rows<ResolveModelRatingsResultV1>({
      {"[]", "error: invalid length 0, expected struct ResolveModelRatingsResultV1 with 2 elements"},
  });
}

// The catalogue may answer with the other kind; such a result is no answer to the question asked.
TEST(ModelCatalogResult, AnswersOnlyAQueryOfItsOwnKind) {
  // The payloads are left nearly empty on purpose of the check: the query names model "m" and the
  // result is default-made, yet the pair is expected to match, so the kind alone decides.
  const ModelCatalogQueryV1 reference_query = ReferenceQuery{"m"};
  const ModelCatalogQueryV1 ratings_question = RatingsQuery{};
  const ModelCatalogResultV1 reference_answer = ReferenceResult{};
  const ModelCatalogResultV1 ratings_answer = RatingsResult{};
  // Holds references, so the four values above must outlive the loop; they are named locals for
  // that reason and not temporaries inside the list.
  struct AnswerCase {
    const ModelCatalogQueryV1& query;
    const ModelCatalogResultV1& result;
    bool answers;
  };
  // All four pairings are listed, because a check that accepted everything would pass with the
  // matching pairs alone.
  for (const AnswerCase& answer_case : {
           AnswerCase{reference_query, reference_answer, true},
           AnswerCase{reference_query, ratings_answer, false},
           AnswerCase{ratings_question, ratings_answer, true},
           AnswerCase{ratings_question, reference_answer, false},
       }) {
    // The call is to the free function `answers`; the struct member of that name is reached
    // through `answer_case`. On failure the two variant indexes show which pairing broke.
    EXPECT_EQ(answers(answer_case.query, answer_case.result), answer_case.answers)
        << answer_case.query.index() << " / " << answer_case.result.index();
  }
}

TEST(ModelCatalogResult, StandinRepliesReadBackUnchanged) {
  // One stored reply for each kind, so both alternatives of the result union are read and written.
  for (const char* name : {"ShowModel.reference.json", "ShowModel.ratings.json"}) {
    expect_fixture_round_trip<ModelCatalogResultV1>(name);
  }
}

}  // namespace
}  // namespace norvane_application_api::model_catalog
