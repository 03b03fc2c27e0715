#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/model_feed/removal.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::model_feed {
namespace {

using namespace test_support;

// An object may leave out both members, and `{}` gives two nulls, but an array must hold both
// elements even where they are null. The page size reads up to 65535; 65536 and -1 are refused by
// value and 1.5 by type. Zero and an empty cursor are kept as given and do not turn into null.
TEST(ModelFeedRemovalQuery, WritesBothMembersAndKeepsPageSizeSixteenBits) {
  check_value_rows<ModelFeedRemovalQueryV2>({
      {"{}", R"({"cursor":null,"page_size":null})"},
      {"[null,null]", R"({"cursor":null,"page_size":null})"},
      {R"(["c2",20])", R"({"cursor":"c2","page_size":20})"},
      {R"({"page_size":65535})", R"({"cursor":null,"page_size":65535})"},
      {R"({"page_size":0,"cursor":""})", R"({"cursor":"","page_size":0})"},
      {R"(["c2"])", "error: invalid length 1, expected struct ModelFeedRemovalQueryV2 with 2 elements"},
      {"[null,null,5]", "error: invalid length 3, expected fewer elements in array"},
      {R"({"page_size":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"page_size":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"page_size":1.5})", "error: invalid type: floating point `1.5`, expected u16"},
      {R"({"limit":1})", "error: unknown field `limit`, expected `cursor` or `page_size`"},
  });
}

// A preview page whose `impact` and `sources` elements and trailing members vary.
std::string preview_text(std::string_view impact, std::string_view sources = "[]", std::string_view extra = "") {
  // The total is 2^64 - 1, the largest u64, so a reader going through a signed integer or a double
  // would not give it back. `next_cursor` and `retained_sequence` are left out and must come back
  // as null. `extra` needs its own trailing comma, and since the later of two equal names counts,
  // `"total":-1,` there overrides the first total.
  return R"({"impact":)" + std::string(impact) + R"(,"total":18446744073709551615,"complete":false,)" +
         R"("published_revision_count":0,"sources":)" + std::string(sources) + R"(,"retrieval_enabled":true,)" +
         std::string(extra) + R"("digest":"abc"})";
}

// The expected text for a `preview_text` with the same two elements: nine members in writer order,
// with the two omitted ones as null. The fixed values here have to equal those in `preview_text`.
std::string preview_written(std::string_view impact, std::string_view sources = "[]") {
  return R"({"impact":)" + std::string(impact) +
         R"(,"total":18446744073709551615,"next_cursor":null,"complete":false,"published_revision_count":0,)"
         R"("sources":)" +
         std::string(sources) + R"(,"retained_sequence":null,"retrieval_enabled":true,"digest":"abc"})";
}

TEST(ModelFeedRemovalPreview, WritesNineMembersAndSortsChangedFacts) {
  // The repeated model id is expected back twice, so the list is neither sorted nor stripped of
  // duplicates.
  const std::string source =
      R"({"source_id":"s","display_name":"S","model_configuration_ids":["m","m"],"published_revision_count":1})";
  // The names under `changes` are expected in ascending order, while `z` still stands before `a`
  // inside `current`: sorting stops at the fact names and the values keep the order they were read
  // in.
  const std::string impact_written =
      R"([{"source_id":"s","source_name":"S","binding_id":"b","model_configuration_id":"m",)"
      R"("model_display_name":"M","changes":{"availability":{"current":"executable","fallback":null},)"
      R"("prices:input":{"current":{"z":1,"a":[2.5,"x"]},"fallback":-3},"tool":{"current":true,"fallback":false}},)"
      R"("published_revision_count":4}])";
  // The same facts in descending order, so that a reader which merely keeps the input order fails
  // the row.
  const std::string impact_descending =
      R"([{"source_id":"s","source_name":"S","binding_id":"b","model_configuration_id":"m",)"
      R"("model_display_name":"M","changes":{"tool":{"current":true,"fallback":false},)"
      R"("prices:input":{"current":{"z":1,"a":[2.5,"x"]},"fallback":-3},)"
      R"("availability":{"current":"executable","fallback":null}},"published_revision_count":4}])";
  // `changes` takes an empty map but neither null nor an empty array. The array forms count
  // elements at their own level: an impact without its last element reports length 6 of 7, and a
  // preview without its digest 8 of 9.
  check_value_rows<ModelFeedRemovalPreviewV2>({
      {preview_text("[]"), preview_written("[]")},
      {preview_text(impact_descending, "[" + source + "]"), preview_written(impact_written, "[" + source + "]")},
      {preview_text(R"([["s","S","b","m","M",{},4]])", R"([["s","S",[],1]])"),
       preview_written(
           R"([{"source_id":"s","source_name":"S","binding_id":"b","model_configuration_id":"m","model_display_name":"M","changes":{},"published_revision_count":4}])",
           R"([{"source_id":"s","display_name":"S","model_configuration_ids":[],"published_revision_count":1}])")},
      {R"([[],0,"c",true,0,[],7,false,"abc"])",
       R"({"impact":[],"total":0,"next_cursor":"c","complete":true,"published_revision_count":0,"sources":[],)"
       R"("retained_sequence":7,"retrieval_enabled":false,"digest":"abc"})"},
      {preview_text("null"), "error: invalid type: null, expected a sequence"},
      {preview_text("[]", R"([{"source_id":"s","display_name":"S","model_configuration_ids":[],)"
                          R"("published_revision_count":1,"note":1}])"),
       "error: unknown field `note`, expected one of `source_id`, `display_name`, `model_configuration_ids`, "
       "`published_revision_count`"},
      {preview_text(R"([["s","S","b","m","M",null,4]])"), "error: invalid type: null, expected a map"},
      {preview_text(R"([["s","S","b","m","M",[],4]])"), "error: invalid type: sequence, expected a map"},
      {preview_text(R"([["s","S","b","m","M",{}]])"),
       "error: invalid length 6, expected struct ModelFeedDefaultImpactV2 with 7 elements"},
      {preview_text("[]", "[]", R"("published":1,)"),
       "error: unknown field `published`, expected one of `impact`, `total`, `next_cursor`, `complete`, "
       "`published_revision_count`, `sources`, `retained_sequence`, `retrieval_enabled`, `digest`"},
      {preview_text("[]", "[]", R"("total":-1,)"), "error: invalid value: integer `-1`, expected u64"},
      {R"([[],0,null,true,0,[],null,false])",
       "error: invalid length 8, expected struct ModelFeedRemovalPreviewV2 with 9 elements"},
  });
}

TEST(ModelFeedRemoveRequest, ForwardsTheDigestAsRead) {
  // Both `abc` and `sha256:00` come back as they were, so reading does not test the form of a
  // digest. The flag has no default and must be given, and where it is given twice the second
  // value, false here, is the one kept.
  check_value_rows<ModelFeedRemoveRequestV1>({
      {R"({"also_disable_retrieval":true,"accepted_digest":"abc"})",
       R"({"accepted_digest":"abc","also_disable_retrieval":true})"},
      {R"(["sha256:00",false])", R"({"accepted_digest":"sha256:00","also_disable_retrieval":false})"},
      {R"({"accepted_digest":"d","also_disable_retrieval":true,"also_disable_retrieval":false})",
       R"({"accepted_digest":"d","also_disable_retrieval":false})"},
      {R"({"accepted_digest":"abc"})", "error: missing field `also_disable_retrieval`"},
      {R"({"accepted_digest":7,"also_disable_retrieval":true})", "error: invalid type: integer `7`, expected a string"},
      {R"(["abc"])", "error: invalid length 1, expected struct ModelFeedRemoveRequestV1 with 2 elements"},
  });
}

TEST(ModelFeedRemovalPreview, StandinReplyReadsBackUnchanged) {
  expect_fixture_round_trip<ModelFeedRemovalPreviewV2>("PreviewModelFeedRemoval.json");
}

}  // namespace
}  // namespace norvane_application_api::model_feed
