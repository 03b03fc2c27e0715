/*
 * Checks how routing records are read from JSON and written back, and separately how limits are
 * judged. A row gives an input and either the text written again, with members in their fixed
 * order, or the word error and the failure's message. Reading settles shape, names and number
 * types; the bounds on RoutingLimitsV1 are left to its validate, which has a test of its own. The
 * rows also pin how short an array may be when a record is given as one.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <cstdint>
#include <vector>

#include "norvane/domain/routing/authoring.hpp"
#include "norvane/domain/routing/strategy.hpp"

namespace norvane_domain {
namespace {

using routing::strategy::CandidateSelectionV1;
using routing::strategy::CapabilityRequirementsV1;
using routing::strategy::RoutingLimitsV1;
using testing::check_text_rows;
using testing::check_value_rows;

// An array may leave out reasoning, and null counts as absent, so ["b"] and ["b",null] are both
// written as an object with binding_id alone. An empty array still fails, as binding_id has no
// default, and the message names the full length of 2. An empty binding_id is read as it stands.
TEST(CandidateSelection, ObjectAndOneOrTwoElementArrays) {
  check_text_rows<CandidateSelectionV1>({
      {R"(["b"])", R"({"binding_id":"b"})"},
      {R"(["b",{"kind":"toggle","enabled":true}])", R"({"binding_id":"b","reasoning":{"kind":"toggle","enabled":true}})"},
      {R"(["b",null])", R"({"binding_id":"b"})"},
      {R"({"reasoning":{"kind":"budget","tokens":9},"binding_id":"b"})",
       R"({"binding_id":"b","reasoning":{"kind":"budget","tokens":9}})"},
      {R"({"binding_id":"","reasoning":null})", R"({"binding_id":""})"},
      {"[]", "error: invalid length 0, expected struct CandidateSelectionV1 with 2 elements"},
      {R"(["b",null,1])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"reasoning":null})", "error: missing field `binding_id`"},
      {R"({"binding_id":"b","weight":1})", "error: unknown field `weight`, expected `binding_id` or `reasoning`"},
      {R"({"binding_id":"b","binding_id":"b"})", "error: duplicate field `binding_id`"},
      {R"("b")", "error: invalid type: string \"b\", expected struct CandidateSelectionV1"},
  });
  // Inside a list the elements may mix both forms, and one bad element fails the whole list with
  // that element's own message.
  check_value_rows<std::vector<CandidateSelectionV1>>({
      {"[]", "[]"},
      {R"([["a"],{"binding_id":"b"}])", R"([{"binding_id":"a"},{"binding_id":"b"}])"},
      {R"([["a"],[]])", "error: invalid length 0, expected struct CandidateSelectionV1 with 2 elements"},
  });
}

// Neither member is optional, so unlike CandidateSelectionV1 a shorter array is refused. With both
// members missing, the message names harness, the first of them.
TEST(WorkerPlan, ObjectOrExactlyTwoElements) {
  check_text_rows<routing::WorkerPlanV1>({
      {R"(["codex_cli","responses"])", R"({"harness":"codex_cli","protocol":"responses"})"},
      {R"({"protocol":"chat_completions","harness":"deepseek_harness"})",
       R"({"harness":"deepseek_harness","protocol":"chat_completions"})"},
      {R"({"harness":"pi"})", "error: missing field `protocol`"},
      {"{}", "error: missing field `harness`"},
      {R"(["pi"])", "error: invalid length 1, expected struct WorkerPlanV1 with 2 elements"},
      {R"(["pi","messages","x"])", "error: invalid length 3, expected fewer elements in array"},
      {R"({"harness":{"pi":null},"protocol":"messages"})", "error: invalid type: map, expected a string"},
      {R"({"harness":"dsh","protocol":"messages"})",
       "error: unknown variant `dsh`, expected one of `codex_cli`, `claude_code`, `qoder_cli`, `pi`, "
       "`deepseek_harness`, `opencode`"},
      {R"({"harness":"pi","protocol":"messages","extra":1})",
       "error: unknown field `extra`, expected `harness` or `protocol`"},
      {"null", "error: invalid type: null, expected struct WorkerPlanV1"},
  });
  // null is refused for the record itself but is read as absent where the record is optional.
  check_value_rows<std::optional<routing::WorkerPlanV1>>({{"null", "null"}});
}

// Values out of bounds are read and written unchanged: 70 attempts, 0 attempts and a context
// window of 9223372036854775808 all pass here. 65536 attempts fail because the number does not fit
// in u16. An array needs all five places, with null for an absent context window.
TEST(RoutingLimits, ReadingLeavesTheBoundsToTheCheck) {
  check_text_rows<RoutingLimitsV1>({
      {R"({"attempt_timeout_ms":1000,"request_timeout_ms":2000,"maximum_attempts":70,)"
       R"("codex_parallel_tool_calls":false,"context_window_tokens":9223372036854775808})",
       R"({"context_window_tokens":9223372036854775808,"codex_parallel_tool_calls":false,"maximum_attempts":70,)"
       R"("request_timeout_ms":2000,"attempt_timeout_ms":1000})"},
      {R"({"context_window_tokens":null,"codex_parallel_tool_calls":null,"maximum_attempts":0,)"
       R"("request_timeout_ms":1,"attempt_timeout_ms":1})",
       R"({"maximum_attempts":0,"request_timeout_ms":1,"attempt_timeout_ms":1})"},
      {"[null,true,3,1000,1000]", R"({"codex_parallel_tool_calls":true,"maximum_attempts":3,"request_timeout_ms":1000,)"
                                  R"("attempt_timeout_ms":1000})"},
      {"[null,true,3,1000]", "error: invalid length 4, expected struct RoutingLimitsV1 with 5 elements"},
      {"[null,true,3,1000,1000,1]", "error: invalid length 6, expected fewer elements in array"},
      {R"({"maximum_attempts":65536,"request_timeout_ms":1000,"attempt_timeout_ms":1000})",
       "error: invalid value: integer `65536`, expected u16"},
      {R"({"maximum_attempts":3})", "error: missing field `request_timeout_ms`"},
      {R"({"codex_parallel_tool_calls":1,"maximum_attempts":3,"request_timeout_ms":1000,"attempt_timeout_ms":1000})",
       "error: invalid type: integer `1`, expected a boolean"},
      {R"({"maximum_attempts":3,"maximum_attempts":3,"request_timeout_ms":1000,"attempt_timeout_ms":1000})",
       "error: duplicate field `maximum_attempts`"},
      {"true", "error: invalid type: boolean `true`, expected struct RoutingLimitsV1"},
  });
}

// 255 means that the bounds hold, and 3 is the answer for each broken one. A context window may be
// absent but not 0 or above the signed 64-bit maximum. Attempts run from 1 to 64, the request
// timeout from 1000 to 3600000 ms, and the attempt timeout from 1000 ms up to the request timeout,
// so 2001 against 2000 fails.
TEST(RoutingLimits, ValidateAnswersThreeForTheFirstBoundBroken) {
  // Unsigned, so adding 1 in the table gives 9223372036854775808 and does not overflow.
  constexpr std::uint64_t largest_signed = 9223372036854775807ULL;
  struct Case {
    std::optional<std::uint64_t> context;
    std::uint16_t attempts;
    std::uint64_t request;
    std::uint64_t attempt;
    std::uint8_t expected;
  };
  const Case cases[] = {
      {std::nullopt, 64, 3'600'000, 3'600'000, 255},
      {std::nullopt, 1, 1'000, 1'000, 255},
      {largest_signed, 64, 3'600'000, 3'600'000, 255},
      {largest_signed + 1, 64, 3'600'000, 3'600'000, 3},
      {0, 64, 3'600'000, 3'600'000, 3},
      {std::nullopt, 0, 3'600'000, 3'600'000, 3},
      {std::nullopt, 65, 3'600'000, 3'600'000, 3},
      {std::nullopt, 64, 999, 999, 3},
      {std::nullopt, 64, 3'600'001, 3'600'000, 3},
      {std::nullopt, 64, 3'600'000, 999, 3},
      {std::nullopt, 64, 2'000, 2'001, 3},
  };
  for (const auto& c : cases) {
    RoutingLimitsV1 limits{c.context, std::nullopt, c.attempts, c.request, c.attempt};
    EXPECT_EQ(limits.validate(), c.expected) << c.attempts << " " << c.request << " " << c.attempt;
  }
}

// A missing member becomes false or 0, so {} is a full record and [true] sets tool alone. Null
// does not ask for the default; it fails on the member's type. In writing, all five members appear
// even when they hold the default.
TEST(CapabilityRequirements, EveryMemberDefaultsAndNullIsRefused) {
  check_text_rows<CapabilityRequirementsV1>({
      {"{}", R"({"tool":false,"vision":false,"streaming":false,"minimum_context_tokens":0,"minimum_output_tokens":0})"},
      {R"({"minimum_output_tokens":20000000,"vision":true})",
       R"({"tool":false,"vision":true,"streaming":false,"minimum_context_tokens":0,"minimum_output_tokens":20000000})"},
      {"[true]", R"({"tool":true,"vision":false,"streaming":false,"minimum_context_tokens":0,"minimum_output_tokens":0})"},
      {R"({"tool":null})", "error: invalid type: null, expected a boolean"},
      {R"({"minimum_context_tokens":null})", "error: invalid type: null, expected u64"},
      {R"({"audio":true})",
       "error: unknown field `audio`, expected one of `tool`, `vision`, `streaming`, `minimum_context_tokens`, "
       "`minimum_output_tokens`"},
      {R"({"tool":true,"tool":true})", "error: duplicate field `tool`"},
      {"null", "error: invalid type: null, expected struct CapabilityRequirementsV1"},
  });
}

}  // namespace
}  // namespace norvane_domain
