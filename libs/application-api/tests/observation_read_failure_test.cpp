/*
 * Pins how an observation read failure is read and written, first alone and then as the optional
 * `observation_read` member of the error record. Most rows start from a parsed value; those for
 * repeated members start from the text itself, because that is where the repeat must be reported.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/observation_read/failure.hpp"
#include "norvane/application_api/protocol/error.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::observation_read {
namespace {

using namespace test_support;

constexpr std::string_view busy_failure = R"({"reason":"reader_busy","retry_after_ms":250,"action":"wait"})";

TEST(ObservationReadFailure, ReadsTheThreeMembersAndWritesThemInOrder) {
  // 4294967295 is the largest u32 and passes, while 4294967296 and -1 are integers out of range
  // and give "invalid value". A fraction or a quoted number is the wrong type instead. `reason`
  // must match one of four texts exactly, so `Timeout` fails, but `action` is free text and may
  // even be empty.
  check_value_rows<ObservationReadFailureV1>({
      {R"({"action":"wait","retry_after_ms":250,"reason":"reader_busy"})", busy_failure},
      {R"(["reader_busy",250,"wait"])", busy_failure},
      {R"({"reason":"storage_unavailable","retry_after_ms":4294967295,"action":""})",
       R"({"reason":"storage_unavailable","retry_after_ms":4294967295,"action":""})"},
      {R"({"reason":"timeout","retry_after_ms":4294967296,"action":"a"})",
       "error: invalid value: integer `4294967296`, expected u32"},
      {R"({"reason":"timeout","retry_after_ms":-1,"action":"a"})",
       "error: invalid value: integer `-1`, expected u32"},
      {R"({"reason":"timeout","retry_after_ms":1.5,"action":"a"})",
       "error: invalid type: floating point `1.5`, expected u32"},
      {R"({"reason":"timeout","retry_after_ms":"1","action":"a"})",
       R"(error: invalid type: string "1", expected u32)"},
      {R"({"reason":"Timeout","retry_after_ms":1,"action":"a"})",
       "error: unknown variant `Timeout`, expected one of `timeout`, `reader_busy`, `index_unavailable`, "
       "`storage_unavailable`"},
      {R"({"reason":"busy","retry_after_ms":1,"action":"a"})",
       "error: unknown variant `busy`, expected one of `timeout`, `reader_busy`, `index_unavailable`, "
       "`storage_unavailable`"},
      {R"({"reason":"timeout","retry_after_ms":1})", "error: missing field `action`"},
      {R"({"reason":"timeout","retry_after_ms":1,"action":"a","hint":"h"})",
       "error: unknown field `hint`, expected one of `reason`, `retry_after_ms`, `action`"},
      {R"(["timeout",1])",
       "error: invalid length 2, expected struct ObservationReadFailureV1 with 3 elements"},
      {R"(["timeout",1,"a",null])", "error: invalid length 4, expected fewer elements in array"},
      {R"("timeout")", R"(error: invalid type: string "timeout", expected struct ObservationReadFailureV1)"},
  });
  // Straight from a reply's text a member may not be given twice, not even with the same value.
  check_text_rows<ObservationReadFailureV1>({
      {busy_failure, busy_failure},
      {R"({"reason":"timeout","retry_after_ms":1,"action":"a","reason":"timeout"})",
       "error: duplicate field `reason`"},
  });
}

// The error record skips members it does not know, but the failure inside it is strict; the member is
// written only when there is a record.
TEST(ObservationReadFailure, InsideTheErrorRecord) {
  // Left without its closing brace on purpose: a row appends either "}" alone or a further member
  // and then the brace.
  const std::string error_head =
      R"({"code":"OBSERVATION_UNAVAILABLE","category":"unavailable","message_key":"k","retryable":true,)"
      R"("details_schema":"d")";
  const std::string with_failure = error_head + R"(,"observation_read":)" + std::string(busy_failure) + "}";
  // Null and absence both mean no failure, and neither writes the member back. In the third row
  // the unknown `later` is dropped and the failure's array form is written as an object, so the
  // result equals `with_failure`.
  check_value_rows<protocol::ErrorV1>({
      {error_head + "}", error_head + "}"},
      {error_head + R"(,"observation_read":null})", error_head + "}"},
      {error_head + R"(,"observation_read":["reader_busy",250,"wait"],"later":1})", with_failure},
      {error_head + R"(,"observation_read":{"reason":"timeout","retry_after_ms":1,"action":"a","x":0}})",
       "error: unknown field `x`, expected one of `reason`, `retry_after_ms`, `action`"},
  });
  // The ban on repeated members also reaches into the nested failure, where `retry_after_ms` is
  // given twice with the same value.
  check_text_rows<protocol::ErrorV1>({
      {with_failure, with_failure},
      {error_head + R"(,"observation_read":{"reason":"timeout","retry_after_ms":1,"retry_after_ms":1,)"
                    R"("action":"a"}})",
       "error: duplicate field `retry_after_ms`"},
  });
}

}  // namespace
}  // namespace norvane_application_api::observation_read
