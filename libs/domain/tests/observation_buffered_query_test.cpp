/*
 * Checks that a tagged union reads its `query` correctly when that key comes before the `view`
 * that names its type. A local union of four query types stands for the read request, and one
 * table covers object form, array form and errors for them. Successful rows are written back with
 * `view` first.
 */
#include <gtest/gtest.h>

#include <variant>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/observation/content_catalog.hpp"
#include "norvane/domain/observation/query_v2.hpp"
#include "norvane/domain/observation/routing_timeline.hpp"
#include "norvane/domain/testing/records.hpp"

// The read request may give its query before its view; the query is then read from buffered content and must
// come out exactly as when it is read directly.
namespace norvane_domain::observation {
namespace {

namespace codec = json::codec;

// Inheriting the variant's constructors lets any of the four queries be turned directly into an
// `Intent`.
struct Intent
    : std::variant<query_v2::ObservationSearchQueryV2, query_v2::ObservationFactsQueryV2,
                   content_catalog::ObservationCatalogQueryV2, routing_timeline::RoutingTimelineQueryV1> {
  using variant::variant;
};
// The `view` string selects the type that `query` is read as. The payloads are listed in the same
// order as the variant's alternatives; keep the two lists in step when adding one.
NORVANE_JSON_UNION(Intent, "ObservationReadIntentV2", codec::adjacently_tagged("view", "query"),
                   codec::payload<query_v2::ObservationSearchQueryV2>("search"),
                   codec::payload<query_v2::ObservationFactsQueryV2>("facts"),
                   codec::payload<content_catalog::ObservationCatalogQueryV2>("catalog"),
                   codec::payload<routing_timeline::RoutingTimelineQueryV1>("routing_timeline"));
NORVANE_JSON_DEFINE(Intent);

// Lengths in the array errors name the first required position that is missing, not the number of
// elements given. `[null,null,null]` for `search` reports 5 because the fourth and fifth members
// have defaults and `from_ms`, at index 5, does not; `["s"]` for the timeline reports 2, the index
// of `limit`. False flags given in the arrays are left out of the written text.
TEST(BufferedQuery, QueryBeforeViewReadsAlike) {
  testing::check_value_rows<Intent>({
      {R"({"query":{"from_ms":0,"to_ms":0,"keyword":"","limit":0},"view":"search"})",
       R"({"view":"search","query":{"agent_id":null,"plan_id":null,"native_model":null,"outcome":null,)"
       R"("only_model_switch":false,"from_ms":0,"to_ms":0,"session_id":null,"keyword":"","limit":0,"cursor":null}})"},
      {R"({"query":[null,null,null],"view":"search"})",
       "error: invalid length 5, expected struct ObservationSearchQueryV2 with 11 elements"},
      {R"({"query":[false,"r",10,null],"view":"facts"})",
       R"({"view":"facts","query":{"request_id":"r","limit":10,"cursor":null}})"},
      {R"({"query":{"request_id":"r","limit":10,"include_routing_observations":null},"view":"facts"})",
       "error: invalid type: null, expected a boolean"},
      {R"({"query":["r",200,null,false,true],"view":"catalog"})",
       R"({"view":"catalog","query":{"request_id":"r","limit":200,"cursor":null,"include_semantic_metadata":true}})"},
      {R"({"query":["s"],"view":"routing_timeline"})",
       "error: invalid length 2, expected struct RoutingTimelineQueryV1 with 5 elements"},
      {R"({"query":{"session_id":"s","limit":50,"x":1},"view":"routing_timeline"})",
       "error: unknown field `x`, expected one of `session_id`, `after_watermark`, `limit`, "
       "`include_presentation`, `include_decision_failure`"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation
