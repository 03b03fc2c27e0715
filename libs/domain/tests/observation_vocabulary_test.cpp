/*
 * Pins the small building blocks of the observation records: which ids count as portable, which
 * names the enumerations accept, and how two small structs are read and written. Portable ids are
 * checked by a direct call, and the rest goes through the JSON codec, with rows of input and
 * expected text or error. The id types and the portable check are separate: reading an id does not
 * apply the check.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/observation/decision_failure.hpp"
#include "norvane/domain/observation/execution.hpp"
#include "norvane/domain/observation/identity.hpp"
#include "norvane/domain/observation/plan_quality.hpp"
#include "norvane/domain/observation/projection.hpp"
#include "norvane/domain/observation/query_v2.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::observation {
namespace {

using testing::check_value_rows;

TEST(PortableId, BytesSlashesAndDots) {
  // Valid ids have 1 to 160 bytes made of letters, digits and `_`, `-`, `.`, `:` or `/`. A slash
  // may not come first, last or next to another slash, and two dots in a row are refused anywhere.
  // `a./.b` passes because the slash keeps its dots apart, and a lone `.` passes too. Bytes
  // outside ASCII are refused, as the two UTF-8 rows show.
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {std::string(160, 'a'), true},
      {std::string(161, 'a'), false},
      {"a/b", true},
      {"/a", false},
      {"a/", false},
      {"/", false},
      {"a//b", false},
      {"..", false},
      {"a..b", false},
      {"a.", true},
      {".", true},
      {"a./.b", true},
      {":", true},
      {"-", true},
      {"Z9_-.:/x", true},
      {"a b", false},
      {"a\tb", false},
      {"a@b", false},
      {"\xc3\xa9", false},
      {"a\xc3\xa9", false},
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(identity::valid_portable_id(text), valid) << text;
}

// Reading keeps the text as it is, even `a b//..`, which breaks several of the portable id rules.
// Code that needs a portable id has to call valid_portable_id itself.
TEST(ObservationIds, AnyStringUnchanged) {
  check_value_rows<identity::SessionId>({
      {R"("")", R"("")"},
      {R"("a b//..")", R"("a b//..")"},
      {"null", "error: invalid type: null, expected a string"},
      {"7", "error: invalid type: integer `7`, expected a string"},
  });
  // 500 bytes is far above the portable limit of 160 and must still be read and written whole.
  const std::string long_text(500, 'x');
  EXPECT_EQ(testing::from_value_written<identity::LogicalRequestId>("\"" + long_text + "\""),
            "\"" + long_text + "\"");
  // The epoch is text even when it looks like a number, so the string "3" is kept and the integer
  // 3 is refused.
  EXPECT_EQ(testing::from_value_written<identity::ProducerEpoch>(R"("3")"), R"("3")");
  EXPECT_EQ(testing::from_value_written<identity::ProducerEpoch>("3"),
            "error: invalid type: integer `3`, expected a string");
}

// Names are matched byte for byte: a capital letter or a leading space makes an unknown name. The
// error repeats the list of names in order, so a new or moved name changes these rows.
TEST(ObservationEnums, ExactNamesOnly) {
  check_value_rows<projection::RequestOutcome>({
      {R"("accepted")", R"("accepted")"},
      {R"({"postcommit_transport_failed":null})", R"("postcommit_transport_failed")"},
      {R"("Accepted")",
       "error: unknown variant `Accepted`, expected one of `accepted`, `failed`, `cancelled`, "
       "`postcommit_partial`, `postcommit_transport_failed`"},
      {R"(" accepted")",
       "error: unknown variant ` accepted`, expected one of `accepted`, `failed`, `cancelled`, "
       "`postcommit_partial`, `postcommit_transport_failed`"},
      {"1", "error: invalid type: integer `1`, expected string or map"},
  });
  check_value_rows<projection::TombstoneReason>({
      {R"("user_deleted")", R"("user_deleted")"},
      {R"("deleted")", "error: unknown variant `deleted`, expected `retention_expired` or `user_deleted`"},
  });
  check_value_rows<execution::AgentTurnAttributionV1>({
      {R"("mixed")", R"("mixed")"},
      {R"("Single")", "error: unknown variant `Single`, expected one of `single`, `mixed`, `unknown`"},
  });
  check_value_rows<plan_quality::PlanCompetenceFilter>({
      {R"("below_floor")", R"("below_floor")"},
      {R"({"meets_floor":null})", R"("meets_floor")"},
      {R"("Below_floor")", "error: unknown variant `Below_floor`, expected `below_floor` or `meets_floor`"},
      {R"("high")", "error: unknown variant `high`, expected `below_floor` or `meets_floor`"},
  });
  // The count guards the whole set of failure kinds, of which the rows below use only a few.
  // Adding or removing a kind must change this number too.
  EXPECT_EQ(json::codec::Codec<decision_failure::DecisionFailureKindV1>::names().size(), 12u);
}

// http_status may be absent from an object and is then written as null, but an array must hold
// both elements, so ["timeout"] is too short.
TEST(DecisionFailure, StatusWrittenAsNullAndTwoElements) {
  // The status is limited only by u16: 65535 passes although it is no real HTTP status, and 65536
  // does not. The number is not compared with the kind either, so code that reads a failure should
  // not assume that the two agree.
  check_value_rows<decision_failure::DecisionFailureV1>({
      {R"({"kind":"timeout"})", R"({"kind":"timeout","http_status":null})"},
      {R"({"http_status":429,"kind":"rate_limited"})", R"({"kind":"rate_limited","http_status":429})"},
      {R"({"kind":"upstream_error","http_status":65535})",
       R"({"kind":"upstream_error","http_status":65535})"},
      {R"({"kind":"upstream_error","http_status":65536})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"kind":"upstream_error","http_status":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"kind":"upstream_error","http_status":404.0})",
       "error: invalid type: floating point `404.0`, expected u16"},
      {R"({"kind":"upstream_error","http_status":"404"})",
       "error: invalid type: string \"404\", expected u16"},
      {R"({"http_status":500})", "error: missing field `kind`"},
      {R"({"kind":"timeout","detail":"x"})",
       "error: unknown field `detail`, expected `kind` or `http_status`"},
      {R"(["invalid_output",null])", R"({"kind":"invalid_output","http_status":null})"},
      {R"(["context_limit",413])", R"({"kind":"context_limit","http_status":413})"},
      {R"(["timeout"])", "error: invalid length 1, expected struct DecisionFailureV1 with 2 elements"},
      {R"(["timeout",null,1])", "error: invalid length 3, expected fewer elements in array"},
      {R"("timeout")", "error: invalid type: string \"timeout\", expected struct DecisionFailureV1"},
  });
}

// state and name_state are required, and the three members between them become null when absent.
// An array still has to give all five, since name_state comes last.
TEST(RoutingContext, FiveKeysAlwaysWritten) {
  // The two state members have different name sets: `recorded_fixed` is valid for state but
  // refused for name_state. plan_revision is text, so "12" is accepted and the number 12 is not.
  // The members are not checked against each other: a fixed state with a plan id but no revision
  // and an unavailable name is accepted.
  check_value_rows<query_v2::ObservationRoutingContextV1>({
      {R"({"state":"recorded","plan_id":"p","plan_revision":"12","display_name":"Fast","name_state":"recorded"})",
       R"({"state":"recorded","plan_id":"p","plan_revision":"12","display_name":"Fast","name_state":"recorded"})"},
      {R"({"name_state":"unavailable","state":"unavailable"})",
       R"({"state":"unavailable","plan_id":null,"plan_revision":null,"display_name":null,"name_state":"unavailable"})"},
      {R"({"state":"recorded","plan_revision":12,"name_state":"recorded"})",
       "error: invalid type: integer `12`, expected a string"},
      {R"({"state":"recorded"})", "error: missing field `name_state`"},
      {R"({"name_state":"recorded"})", "error: missing field `state`"},
      {R"({"state":"Recorded","name_state":"recorded"})",
       "error: unknown variant `Recorded`, expected one of `recorded`, `recorded_fixed`, `unavailable`, "
       "`conflicted`"},
      {R"({"state":"conflicted","name_state":"recorded_fixed"})",
       "error: unknown variant `recorded_fixed`, expected `recorded` or `unavailable`"},
      {R"({"state":"recorded","name_state":"recorded","revision":"1"})",
       "error: unknown field `revision`, expected one of `state`, `plan_id`, `plan_revision`, "
       "`display_name`, `name_state`"},
      {R"(["recorded_fixed","p",null,null,"unavailable"])",
       R"({"state":"recorded_fixed","plan_id":"p","plan_revision":null,"display_name":null,"name_state":"unavailable"})"},
      {R"(["recorded","p",null,null])",
       "error: invalid length 4, expected struct ObservationRoutingContextV1 with 5 elements"},
      {"null", "error: invalid type: null, expected struct ObservationRoutingContextV1"},
  });
}

}  // namespace
}  // namespace norvane_domain::observation
