/*
 * Pins how the observation queries are read from JSON and written back. Each test hands
 * check_value_rows a table of input text and expected outcome, which is either the compact form
 * the value is written in or the exact error text after `error: `. Query structs may arrive as
 * objects with their keys in any order or as arrays matched by position, and both are written as
 * an object with a fixed key order. Most tests also build a value by hand and compare
 * json::codec::to_compact, which ties the member order in C++ to the key names. The tests share no
 * state, so they can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/content_catalog.hpp"
#include "norvane/domain/observation/query.hpp"
#include "norvane/domain/observation/query_v2.hpp"
#include "norvane/domain/observation/routing_timeline.hpp"
#include "norvane/domain/observation/value_summary.hpp"
#include "norvane/domain/testing/records.hpp"

// The written form of every query is digested with the read request that carries it, so each table pins the
// exact text, the keys written as null and the keys left out.
namespace norvane_domain::observation {
namespace {

using testing::check_value_rows;

// An object that gives from_ms, to_ms and limit is enough, but an array must reach cursor, its
// sixth element. The five members after cursor may be cut off the end. So [1,2,null,null,50] fails
// at position 5, although an object may leave cursor out.
TEST(RequestQuery, ElevenKeysAlwaysWritten) {
  // Four rows share this text: absent keys, keys spelled out with their defaults, a six-element
  // array and an eleven-element array must all end up as the same bytes.
  constexpr const char* bare =
      R"({"from_ms":1,"to_ms":2,"session_id":null,"request_id":null,"limit":50,"cursor":null,"agent_id":null,)"
      R"("plan_id":null,"native_model":null,"outcome":null,"only_model_switch":false})";
  // Absent and null are different things. only_model_switch becomes false when absent but refuses
  // null, while session_id takes null. The limits are those of the integer types: 65535 fits limit
  // and 65536 does not. 50.0 is refused although it is a whole number, and an empty outcome stays
  // "" instead of turning into null.
  check_value_rows<query_v2::ObservationRequestQuery>({
      {R"({"limit":50,"to_ms":2,"from_ms":1})", bare},
      {R"({"from_ms":1,"to_ms":2,"limit":50,"session_id":null,"only_model_switch":false})", bare},
      {R"([1,2,null,null,50,null])", bare},
      {R"([1,2,null,null,50,null,null,null,null,null,false])", bare},
      {R"([1,2,null,null,50])",
       "error: invalid length 5, expected struct ObservationRequestQuery with 11 elements"},
      {R"([1,2,null,null,50,null,null,null,null,null,false,1])",
       "error: invalid length 12, expected fewer elements in array"},
      {"{}", "error: missing field `from_ms`"},
      {R"({"from_ms":1,"to_ms":2})", "error: missing field `limit`"},
      {R"({"from_ms":-5,"to_ms":9223372036854775807,"limit":65535,"outcome":"","only_model_switch":true})",
       R"({"from_ms":-5,"to_ms":9223372036854775807,"session_id":null,"request_id":null,"limit":65535,)"
       R"("cursor":null,"agent_id":null,"plan_id":null,"native_model":null,"outcome":"","only_model_switch":true})"},
      {R"({"from_ms":9223372036854775808,"to_ms":2,"limit":50})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"from_ms":1,"to_ms":2,"limit":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"from_ms":1,"to_ms":2,"limit":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"from_ms":1,"to_ms":2,"limit":50.0})", "error: invalid type: floating point `50.0`, expected u16"},
      {R"({"from_ms":1,"to_ms":2,"limit":null})", "error: invalid type: null, expected u16"},
      {R"({"from_ms":1,"to_ms":2,"limit":50,"only_model_switch":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"from_ms":1,"to_ms":2,"limit":50,"session_id":7})",
       "error: invalid type: integer `7`, expected a string"},
      {R"({"from_ms":1,"to_ms":2,"limit":50,"sessionId":"s"})",
       "error: unknown field `sessionId`, expected one of `from_ms`, `to_ms`, `session_id`, "
       "`request_id`, `limit`, `cursor`, `agent_id`, `plan_id`, `native_model`, `outcome`, "
       "`only_model_switch`"},
  });
  // Each member has a value of its own, so two swapped members would show up in the text. outcome
  // is plain text here, and a word that names no outcome is written unchanged.
  const query_v2::ObservationRequestQuery full{-1, 2, "s", "r", 100, "c", "a", "p", "m", "whatever", true};
  EXPECT_EQ(
      json::codec::to_compact(full),
      R"({"from_ms":-1,"to_ms":2,"session_id":"s","request_id":"r","limit":100,"cursor":"c","agent_id":"a",)"
      R"("plan_id":"p","native_model":"m","outcome":"whatever","only_model_switch":true})");
}

// The five members with defaults come first in this struct, so an array cannot drop them without
// dropping the required ones behind them. In effect an array has to give all eleven elements,
// while an object needs far fewer keys.
TEST(SearchQuery, ElevenKeysAlwaysWrittenAndArraysOfEleven) {
  // Zero bounds, a zero limit and an empty keyword are accepted as they are. The codec does not
  // treat them as missing, and it does not write the empty keyword as null.
  constexpr const char* empty_search =
      R"({"agent_id":null,"plan_id":null,"native_model":null,"outcome":null,"only_model_switch":false,"from_ms":0,)"
      R"("to_ms":0,"session_id":null,"keyword":"","limit":0,"cursor":null})";
  // The number in front of this text is the position of the first element that is missing and has
  // no default, not always the length of the input. Both [] and [null,null,null] report 5, because
  // positions 0 to 4 fall back to defaults and from_ms at position 5 cannot. With ten elements the
  // missing one is cursor at position 10.
  constexpr const char* length_text = ", expected struct ObservationSearchQueryV2 with 11 elements";
  // Elements are checked as they are read, so [null,null,7] fails on the type of its third element
  // before the short length is noticed. The unknown-field text lists the keys in written order, so
  // adding, renaming or moving a member changes that row as well.
  check_value_rows<query_v2::ObservationSearchQueryV2>({
      {R"({"from_ms":0,"to_ms":0,"keyword":"","limit":0})", empty_search},
      {R"([null,null,null,null,false,0,0,null,"",0,null])", empty_search},
      {R"([null,null,null,null,false,0,0,null,"",0])", std::string("error: invalid length 10") + length_text},
      {R"([null,null,null,null,false,0,0,null,"",0,null,1])",
       "error: invalid length 12, expected fewer elements in array"},
      {R"([null,null,null])", std::string("error: invalid length 5") + length_text},
      {"[]", std::string("error: invalid length 5") + length_text},
      {R"([null,null,null,null,null,0,0,null,"",0,null])", "error: invalid type: null, expected a boolean"},
      {R"([null,null,7])", "error: invalid type: integer `7`, expected a string"},
      {R"({"from_ms":0,"to_ms":0,"keyword":"","limit":0,"only_model_switch":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"from_ms":0,"to_ms":0,"keyword":null,"limit":0})", "error: invalid type: null, expected a string"},
      {"{}", "error: missing field `from_ms`"},
      {R"({"from_ms":0,"to_ms":0,"limit":0})", "error: missing field `keyword`"},
      {R"({"from_ms":0,"to_ms":0,"keyword":""})", "error: missing field `limit`"},
      {R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":65536})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":1.5})",
       "error: invalid type: floating point `1.5`, expected u16"},
      {R"({"from_ms":9223372036854775808,"to_ms":0,"keyword":"k","limit":1})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"from_ms":0,"to_ms":0,"keyword":"","limit":0,"request_id":"r"})",
       "error: unknown field `request_id`, expected one of `agent_id`, `plan_id`, `native_model`, `outcome`, "
       "`only_model_switch`, `from_ms`, `to_ms`, `session_id`, `keyword`, `limit`, `cursor`"},
      {"true", "error: invalid type: boolean `true`, expected struct ObservationSearchQueryV2"},
  });
  // from_ms lies after to_ms, the keyword has spaces around it and the outcome names nothing
  // known. The writer keeps all of this, so a correct written form does not mean that the query
  // makes sense.
  const query_v2::ObservationSearchQueryV2 full{"a",     "p",   "m", "no such outcome", true, 5, -3, "s",
                                                " key ", 65535, "c"};
  EXPECT_EQ(
      json::codec::to_compact(full),
      R"({"agent_id":"a","plan_id":"p","native_model":"m","outcome":"no such outcome","only_model_switch":true,)"
      R"("from_ms":5,"to_ms":-3,"session_id":"s","keyword":" key ","limit":65535,"cursor":"c"})");
}

// anchor_offset may be absent but is still the first member, which decides both the written order
// and the array positions. request_id and content_id are required and refuse to be missing, though
// either may be empty.
TEST(ContentQuery, FourKeysAlwaysWritten) {
  constexpr const char* bare = R"({"anchor_offset":null,"request_id":"r","content_id":"c","cursor":null})";
  // Both [] and [0] report 1: whether anchor_offset at position 0 is defaulted or given,
  // request_id at position 1 is the first one missing. Three elements report 3, the position of
  // cursor, which only the object form may leave out.
  constexpr const char* length_text = ", expected struct ObservationContentQueryV2 with 4 elements";
  // anchor_offset covers the whole u64 range. 18446744073709551615 must come back digit for digit,
  // which would fail if the number passed through a double on the way. The empty cursor in that
  // row stays "" and is not merged with null.
  check_value_rows<query_v2::ObservationContentQueryV2>({
      {R"({"request_id":"r","content_id":"c"})", bare},
      {R"([null,"r","c",null])", bare},
      {R"({"anchor_offset":18446744073709551615,"request_id":"","content_id":"","cursor":""})",
       R"({"anchor_offset":18446744073709551615,"request_id":"","content_id":"","cursor":""})"},
      {R"({"anchor_offset":-1,"request_id":"r","content_id":"c"})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"({"anchor_offset":1.5,"request_id":"r","content_id":"c"})",
       "error: invalid type: floating point `1.5`, expected u64"},
      {"{}", "error: missing field `request_id`"},
      {R"({"request_id":"r"})", "error: missing field `content_id`"},
      {R"({"request_id":null,"content_id":"c"})", "error: invalid type: null, expected a string"},
      {"[]", std::string("error: invalid length 1") + length_text},
      {R"([0])", std::string("error: invalid length 1") + length_text},
      {R"([null,"r","c"])", std::string("error: invalid length 3") + length_text},
      {R"([null,"r","c",null,null])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"request_id":"r","content_id":"c","limit":1})",
       "error: unknown field `limit`, expected one of `anchor_offset`, `request_id`, `content_id`, `cursor`"},
      {R"("r")", "error: invalid type: string \"r\", expected struct ObservationContentQueryV2"},
  });
  // The request id is a type of its own in C++ but is written as a bare JSON string, not as an
  // object around one.
  EXPECT_EQ(json::codec::to_compact(query_v2::ObservationContentQueryV2{
                7, identity::LogicalRequestId("req-1"), "content-2", "page-3"}),
            R"({"anchor_offset":7,"request_id":"req-1","content_id":"content-2","cursor":"page-3"})");
}

// A flag that is false leaves no trace in the text, so a query that spells out false and one that
// never mentions the flag are written alike. Writing the false flag would change the text of every
// query that does not set it.
TEST(FactsQuery, FlagWrittenOnlyWhenSet) {
  constexpr const char* bare = R"({"request_id":"r","limit":10,"cursor":null})";
  // Four elements are counted although the bare form shows three keys, because the flag is still a
  // member when it is not written.
  constexpr const char* length_text = ", expected struct ObservationFactsQueryV2 with 4 elements";
  // The flag is the first member, so an array has to hold its place with false or true; null is
  // refused there just as it is in an object. Leaving it out is possible only by key.
  check_value_rows<query_v2::ObservationFactsQueryV2>({
      {R"({"request_id":"r","limit":10})", bare},
      {R"({"include_routing_observations":false,"request_id":"r","limit":10})", bare},
      {R"([false,"r",10,null])", bare},
      {R"({"cursor":null,"limit":10,"request_id":"r","include_routing_observations":true})",
       R"({"include_routing_observations":true,"request_id":"r","limit":10,"cursor":null})"},
      {R"({"include_routing_observations":null,"request_id":"r","limit":10})",
       "error: invalid type: null, expected a boolean"},
      {R"([null,"r",10,null])", "error: invalid type: null, expected a boolean"},
      {"{}", "error: missing field `request_id`"},
      {R"({"request_id":"r"})", "error: missing field `limit`"},
      {R"({"request_id":"r","limit":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"request_id":"r","limit":2.5})", "error: invalid type: floating point `2.5`, expected u16"},
      {"[]", std::string("error: invalid length 1") + length_text},
      {R"([true,"r",10])", std::string("error: invalid length 3") + length_text},
      {R"({"request_id":"r","limit":0,"content_id":"c"})",
       "error: unknown field `content_id`, expected one of `include_routing_observations`, `request_id`, "
       "`limit`, `cursor`"},
  });
  // With the flag set its key comes first, ahead of request_id, following the member order.
  EXPECT_EQ(json::codec::to_compact(
                query_v2::ObservationFactsQueryV2{true, identity::LogicalRequestId("req-1"), 65535, "next"}),
            R"({"include_routing_observations":true,"request_id":"req-1","limit":65535,"cursor":"next"})");
}

// Two rules meet here: an absent cursor is still written as null, while a false flag is left out.
// Treating both the same way would change the written text.
TEST(CatalogQuery, NullCursorWrittenFalseFlagsLeftOut) {
  constexpr const char* bare = R"({"request_id":"r","limit":200,"cursor":null})";
  // Two elements report 2, the position of cursor. Three are enough, because both flags sit at the
  // end and have defaults.
  constexpr const char* length_text = ", expected struct ObservationCatalogQueryV2 with 5 elements";
  // The fourth array element is include_input_selection, so ["r",200,"c",true] sets that flag and
  // leaves include_semantic_metadata false and unwritten. The flags are dropped independently: the
  // row that sets only the semantic one writes only that key.
  check_value_rows<content_catalog::ObservationCatalogQueryV2>({
      {R"({"request_id":"r","limit":200})", bare},
      {R"({"request_id":"r","limit":200,"cursor":null,"include_input_selection":false})", bare},
      {R"(["r",200,null])", bare},
      {R"({"request_id":"r","limit":20,"include_semantic_metadata":true,"include_input_selection":false})",
       R"({"request_id":"r","limit":20,"cursor":null,"include_semantic_metadata":true})"},
      {R"(["r",200,"c",true])",
       R"({"request_id":"r","limit":200,"cursor":"c","include_input_selection":true})"},
      {R"({"request_id":"r","limit":200,"include_input_selection":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"request_id":"r","limit":20.5})", "error: invalid type: floating point `20.5`, expected u16"},
      {R"({"request_id":"r","limit":65536})", "error: invalid value: integer `65536`, expected u16"},
      {"{}", "error: missing field `request_id`"},
      {R"({"limit":0})", "error: missing field `request_id`"},
      {R"(["r",200])", std::string("error: invalid length 2") + length_text},
      {R"(["r",200,null,false,false,false])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"request_id":"r","limit":0,"transcript_root":"t"})",
       "error: unknown field `transcript_root`, expected one of `request_id`, `limit`, `cursor`, "
       "`include_input_selection`, `include_semantic_metadata`"},
  });
  // The empty request id and empty cursor are written as given. Emptiness does not drop a key;
  // only a false flag does.
  EXPECT_EQ(json::codec::to_compact(content_catalog::ObservationCatalogQueryV2{identity::LogicalRequestId(""),
                                                                               65535, "", true, true}),
            R"({"request_id":"","limit":65535,"cursor":"","include_input_selection":true,)"
            R"("include_semantic_metadata":true})");
}

// Neither member has a default, so ["r"] is too short and an object without transcript_root fails,
// yet an empty transcript_root is accepted. With just two known keys the unknown-field text joins
// them with `or` instead of starting a list with `one of`.
TEST(AncestryQuery, TwoKeysExactly) {
  check_value_rows<content_catalog::ObservationAncestryQueryV2>({
      {R"({"transcript_root":"t","request_id":"r"})", R"({"request_id":"r","transcript_root":"t"})"},
      {R"(["r",""])", R"({"request_id":"r","transcript_root":""})"},
      {R"(["r"])", "error: invalid length 1, expected struct ObservationAncestryQueryV2 with 2 elements"},
      {R"(["r","t","u"])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"request_id":"r"})", "error: missing field `transcript_root`"},
      {R"({"request_id":"r","transcript_root":"t","limit":1})",
       "error: unknown field `limit`, expected `request_id` or `transcript_root`"},
      {"1", "error: invalid type: integer `1`, expected struct ObservationAncestryQueryV2"},
  });
}

// after_watermark is treated like a cursor when written, with null for an absent one, and the two
// flags vanish when false.
TEST(RoutingTimelineQuery, NullWatermarkWrittenFalseFlagsLeftOut) {
  constexpr const char* bare = R"({"session_id":"s","after_watermark":null,"limit":50})";
  // ["s"] reports 2, not 1. after_watermark at position 1 has a default even in an array, unlike
  // cursor in the catalog query, so limit at position 2 is the first element that is really
  // missing.
  constexpr const char* length_text = ", expected struct RoutingTimelineQueryV1 with 5 elements";
  // An empty watermark is kept as "" and stays distinct from null. In that same row the second
  // flag is set without the first, which shows that include_presentation is left out on its own.
  // [null] fails on the type of session_id before its length matters.
  check_value_rows<routing_timeline::RoutingTimelineQueryV1>({
      {R"({"session_id":"s","limit":50})", bare},
      {R"({"session_id":"s","limit":50,"after_watermark":null,"include_presentation":false})", bare},
      {R"(["s",null,50])", bare},
      {R"(["s","w",50,true])",
       R"({"session_id":"s","after_watermark":"w","limit":50,"include_presentation":true})"},
      {R"({"include_decision_failure":true,"session_id":"","after_watermark":"","limit":0})",
       R"({"session_id":"","after_watermark":"","limit":0,"include_decision_failure":true})"},
      {R"({"session_id":"s","limit":50,"include_presentation":null})",
       "error: invalid type: null, expected a boolean"},
      {R"({"session_id":"s","limit":50,"after_watermark":3})",
       "error: invalid type: integer `3`, expected a string"},
      {R"({"session_id":"s","limit":50.5})", "error: invalid type: floating point `50.5`, expected u16"},
      {R"({"session_id":"s","limit":-1})", "error: invalid value: integer `-1`, expected u16"},
      {"{}", "error: missing field `session_id`"},
      {R"({"session_id":"s"})", "error: missing field `limit`"},
      {R"(["s"])", std::string("error: invalid length 2") + length_text},
      {R"(["s",null,50,true,true,true])", "error: invalid length 6, expected fewer elements in array"},
      {R"([null])", "error: invalid type: null, expected a string"},
      {R"({"session_id":"s","limit":1,"watermark":"w"})",
       "error: unknown field `watermark`, expected one of `session_id`, `after_watermark`, `limit`, "
       "`include_presentation`, `include_decision_failure`"},
  });
  // Both flags are set so that their order is pinned: include_presentation comes before
  // include_decision_failure.
  EXPECT_EQ(json::codec::to_compact(routing_timeline::RoutingTimelineQueryV1{identity::SessionId("sess-1"),
                                                                             "wm-9", 50, true, true}),
            R"({"session_id":"sess-1","after_watermark":"wm-9","limit":50,"include_presentation":true,)"
            R"("include_decision_failure":true})");
}

// The two time bounds are enough in an object; the other three members are then written as null.
TEST(ValueQuery, FiveKeysAlwaysWritten) {
  // Four elements are too few even though currency may be absent from an object. No member of this
  // struct has a default in the array form that the rows rely on, so callers must give all five.
  constexpr const char* length_text = ", expected struct ObservationValueQueryV2 with 5 elements";
  // Bounds in reverse order (from 5 to 1) and the currency `usd-ish` are both accepted. Reading
  // checks types and integer ranges only, so code that uses the query cannot count on ordered
  // bounds or a known currency.
  check_value_rows<value_summary::ObservationValueQueryV2>({
      {R"({"to_ms":2,"from_ms":1})",
       R"({"from_ms":1,"to_ms":2,"session_id":null,"plan_id":null,"currency":null})"},
      {R"([-1,9223372036854775807,null,null,null])",
       R"({"from_ms":-1,"to_ms":9223372036854775807,"session_id":null,"plan_id":null,"currency":null})"},
      {R"({"from_ms":5,"to_ms":1,"plan_id":"","currency":"usd-ish"})",
       R"({"from_ms":5,"to_ms":1,"session_id":null,"plan_id":"","currency":"usd-ish"})"},
      {R"({"from_ms":1,"to_ms":9223372036854775808})",
       "error: invalid value: integer `9223372036854775808`, expected i64"},
      {R"({"from_ms":1.5,"to_ms":2})", "error: invalid type: floating point `1.5`, expected i64"},
      {"{}", "error: missing field `from_ms`"},
      {R"({"from_ms":1})", "error: missing field `to_ms`"},
      {R"([1,2,null,null])", std::string("error: invalid length 4") + length_text},
      {R"([1,2,null,null,null,null])", "error: invalid length 6, expected fewer elements in array"},
      {R"({"from_ms":1,"to_ms":2,"request_id":"r"})",
       "error: unknown field `request_id`, expected one of `from_ms`, `to_ms`, `session_id`, `plan_id`, "
       "`currency`"},
      {R"("value")", "error: invalid type: string \"value\", expected struct ObservationValueQueryV2"},
  });
  // A negative from_ms is written with its sign, and the session id as a bare string.
  EXPECT_EQ(json::codec::to_compact(value_summary::ObservationValueQueryV2{
                -10, 20, identity::SessionId("sess-1"), "plan-a", "EUR"}),
            R"({"from_ms":-10,"to_ms":20,"session_id":"sess-1","plan_id":"plan-a","currency":"EUR"})");
}

TEST(ValueGroupBy, NoneByDefault) {
  // Value-initialization gives an enumeration the value zero, so this holds only while none is the
  // zero value. Moving another name in front of it would change what a default-made query asks
  // for.
  EXPECT_EQ(query::ValueGroupByV1{}, query::ValueGroupByV1::none);
  // A name may come as a string or as an object with that name as its one key and null as its
  // value; both are written as the string. The name is matched with its exact case, and anything
  // but null behind a known name is an error.
  check_value_rows<query::ValueGroupByV1>({
      {R"("day")", R"("day")"},
      {R"({"day":null})", R"("day")"},
      {R"("Day")", "error: unknown variant `Day`, expected `none` or `day`"},
      {R"({"week":null})", "error: unknown variant `week`, expected `none` or `day`"},
      {R"({"day":1})", "error: invalid type: integer `1`, expected unit"},
      {"null", "error: invalid type: null, expected string or map"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation
