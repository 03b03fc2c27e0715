/*
 * Pins how a machine reply envelope is read from text or from a value, written back, and converted
 * between its generic and typed forms. The generic form keeps the payload as plain JSON, so the
 * frame can be read before the payload's type is known, and a second step decodes the payload.
 * Unknown members are skipped while known ones are checked strictly. Repeated members are treated
 * differently inside and outside the payload, and only when reading text. Most cases go through
 * one helper that turns either outcome into a string to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/application_api/protocol/preview.hpp"
#include "protocol_test_support.hpp"

namespace norvane_application_api::protocol {
namespace {

using namespace test_support;

// The smallest envelope that reads: version and status are the only members required.
constexpr std::string_view bare = R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})";
// Differs from the input in the two lists, which are written even when empty, while absent
// optional members such as `data` or `error` are not written at all.
constexpr std::string_view bare_written =
    R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":[],"next_actions":[]})";

// Folds success and failure into one string, so a row needs only one expected text. The error's
// position is dropped here and is checked separately in the test on repeats.
std::string read_written(std::string_view body) {
  auto envelope = read_envelope(body);
  if (!envelope) return "error: " + envelope.error().message;
  return codec::to_compact(*envelope);
}

// Leniency ends at unknown members. An unknown name for a status or an error code still fails the
// read, and null stands for an absent member only where the member is optional: `data` may be
// null, `warnings` may not.
TEST(ProtocolEnvelope, ReadsReplyTextAndWritesItBack) {
  // The array behind the braced list lives as long as this named variable, so the loop after it
  // can walk the rows. In the positional rows, elements are read before the total length is
  // judged: `["x"]` fails on its first element, `[]` on having none. Elements after the status may
  // be left off, but a ninth is refused because the envelope has eight members.
  const std::initializer_list<Row> rows{
      {bare, bare_written},
      // Every member, in another order; the writer puts them in declaration order.
      {R"({"error":{"code":"INTERNAL","category":"internal","message_key":"k","retryable":false,)"
       R"("details_schema":"d"},"next_actions":[{"reason_code":"r","input":{"b":1,"a":2},"command_id":"c"}],)"
       R"("warnings":[{"code":"w","details_schema":"s"}],"operation":{"operation_id":"op","state":"accepted",)"
       R"("sequence":3,"cancellable":true},"data":{"z":1,"a":[true,null]},"status":"internal_error",)"
       R"("request_id":"req-1","schema_version":{"major":2,"minor":0}})",
       R"({"schema_version":{"major":2,"minor":0},"request_id":"req-1","status":"internal_error",)"
       R"("data":{"z":1,"a":[true,null]},"operation":{"operation_id":"op","state":"accepted","sequence":3,)"
       R"("cancellable":true},"warnings":[{"code":"w","details_schema":"s"}],)"
       R"("next_actions":[{"command_id":"c","input":{"b":1,"a":2},"reason_code":"r"}],)"
       R"("error":{"code":"INTERNAL","category":"internal","message_key":"k","retryable":false,)"
       R"("details_schema":"d"}})"},
      // Null optional members are none and are not written; unknown members of any shape are skipped.
      {R"({"schema_version":{"major":2,"minor":0,"patch":9},"request_id":null,"status":"succeeded","data":null,)"
       R"("operation":null,"error":null,"later":{"x":[[{"y":1}]]},"more":[1,2]})",
       bare_written},
      // Nothing ties members to one another: an error under "succeeded", a reference under "usage_error".
      {R"({"schema_version":{"major":3,"minor":1},"status":"accepted","error":{"code":"INTERNAL",)"
       R"("category":"internal","message_key":"","retryable":true,"details_schema":""}})",
       R"({"schema_version":{"major":3,"minor":1},"status":"accepted","warnings":[],"next_actions":[],)"
       R"("error":{"code":"INTERNAL","category":"internal","message_key":"","retryable":true,"details_schema":""}})"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":null})",
       "error: invalid type: null, expected a sequence"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","next_actions":{}})",
       "error: invalid type: map, expected a sequence"},
      {R"({"schema_version":{"major":2,"minor":0}})", "error: missing field `status`"},
      {R"({"status":"succeeded"})", "error: missing field `schema_version`"},
      {R"({"schema_version":null,"status":"succeeded"})",
       "error: invalid type: null, expected struct SchemaVersion"},
      {R"({"schema_version":{"major":2,"minor":0},"status":null})",
       "error: invalid type: null, expected string or map"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"SUCCEEDED"})",
       "error: unknown variant `SUCCEEDED`, expected one of `succeeded`, `accepted`, `usage_error`, "
       "`conflict`, "
       "`denied`, `not_found`, `unavailable`, `action_required`, `needs_attention`, `internal_error`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"failed","error":{"code":"internal",)"
       R"("category":"internal","message_key":"k","retryable":false,"details_schema":"d"}})",
       "error: unknown variant `failed`, expected one of `succeeded`, `accepted`, `usage_error`, `conflict`, "
       "`denied`, `not_found`, `unavailable`, `action_required`, `needs_attention`, `internal_error`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"internal_error","error":{"code":"internal",)"
       R"("category":"internal","message_key":"k","retryable":false,"details_schema":"d"}})",
       "error: unknown variant `internal`, expected one of `UNKNOWN_COMMAND`, `INVALID_ARGUMENTS`, "
       "`SCHEMA_INCOMPATIBLE`, `MACHINE_SCHEMA_INCOMPATIBLE`, `FEATURE_NOT_ENABLED`, `NOT_IMPLEMENTED`, "
       "`REVISION_CONFLICT`, `CONTROL_WAIT_CAPACITY_EXCEEDED`, `WORKER_CAPACITY_EXCEEDED`, "
       "`WORKER_EXECUTION_FAILED`, `CHANGE_PREVIEW_STALE`, `IDEMPOTENCY_KEY_REUSED`, "
       "`AGENT_AUTH_PRECEDENCE_CONFLICT`, `QODER_MODEL_BUDGET_CONFLICT`, `CAPABILITY_DENIED`, "
       "`CAPABILITY_UNAVAILABLE`, `RESOURCE_NOT_FOUND`, `SNAPSHOT_UNAVAILABLE`, `DAEMON_UNAVAILABLE`, "
       "`GATEWAY_UNAVAILABLE`, `OBSERVATION_UNAVAILABLE`, `SCOPE_TOO_LARGE`, `NO_SUPPORTED_AGENT`, "
       "`ACTION_REQUIRED`, `OPERATION_NEEDS_ATTENTION`, `INTERNAL`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":[{"code":"w"}]})",
       "error: missing field `details_schema`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","operation":{"operation_id":"o",)"
       R"("state":"s","sequence":-1,"cancellable":false}})",
       "error: invalid value: integer `-1`, expected u64"},
      {R"(["x"])", R"(error: invalid type: string "x", expected struct SchemaVersion)"},
      {"[]", "error: invalid length 0, expected struct MachineEnvelopeV2 with 8 elements"},
      {R"("succeeded")", R"(error: invalid type: string "succeeded", expected struct MachineEnvelopeV2)"},
      // The positional form, trailing members left off.
      {R"([{"major":2,"minor":0},null,"succeeded"])", bare_written},
      {R"([{"major":2,"minor":0},"r","succeeded",{"a":1},null,[],[],null,"extra"])",
       "error: invalid length 9, expected fewer elements in array"},
  };
  // The input is streamed into the failure message, since otherwise nothing would tell which row
  // broke.
  for (const auto& row : rows) EXPECT_EQ(read_written(row.input), row.expected) << row.input;
}

// Records of the frame refuse a known member given twice, at whatever depth and even with equal
// values. The payload is kept as plain JSON, where the last value wins but the first place is
// kept: `{"a":1,"b":{"c":1,"c":2},"a":3}` becomes `{"a":3,"b":{"c":2}}`.
TEST(ProtocolEnvelope, TextRefusesRepeatsOutsideTheDataAndCollapsesThemInside) {
  // The trailing-character rows show that the read covers the whole body. A second complete object
  // after the first is refused just like a stray letter.
  const std::initializer_list<Row> rows{
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","status":"succeeded"})",
       "error: duplicate field `status`"},
      {R"({"schema_version":{"major":2,"minor":0,"minor":0},"status":"succeeded"})",
       "error: duplicate field `minor`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"internal_error","error":{"code":"INTERNAL",)"
       R"("code":"INTERNAL","category":"internal","message_key":"k","retryable":false,"details_schema":"d"}})",
       "error: duplicate field `code`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","warnings":[{"code":"w","code":"w",)"
       R"("details_schema":"s"}]})",
       "error: duplicate field `code`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","next_actions":[{"command_id":"a",)"
       R"("command_id":"a","input":null,"reason_code":"r"}]})",
       "error: duplicate field `command_id`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"accepted","operation":{"operation_id":"o",)"
       R"("state":"s","state":"s","sequence":1,"cancellable":true}})",
       "error: duplicate field `state`"},
      // Unknown members may repeat; the data's own members keep their last value at their first place.
      {R"({"schema_version":{"major":2,"minor":0},"x":1,"x":2,"status":"succeeded",)"
       R"("data":{"a":1,"b":{"c":1,"c":2},"a":3}})",
       R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":{"a":3,"b":{"c":2}},)"
       R"("warnings":[],"next_actions":[]})"},
      // The read failure inside an error is a record read with the frame: a repeat is refused there too.
      {R"({"schema_version":{"major":2,"minor":0},"status":"internal_error","error":{"code":"INTERNAL",)"
       R"("category":"internal","message_key":"k","retryable":false,"details_schema":"d",)"
       R"("observation_read":{"reason":"timeout","retry_after_ms":1,"action":"a","action":"a"}}})",
       "error: duplicate field `action`"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"internal_error","error":{"code":"INTERNAL",)"
       R"("category":"internal","message_key":"k","retryable":false,"details_schema":"d",)"
       R"("observation_read":{"action":"a","retry_after_ms":1,"reason":"timeout"}}})",
       R"({"schema_version":{"major":2,"minor":0},"status":"internal_error","warnings":[],"next_actions":[],)"
       R"("error":{"code":"INTERNAL","category":"internal","message_key":"k","retryable":false,)"
       R"("details_schema":"d","observation_read":{"reason":"timeout","retry_after_ms":1,"action":"a"}}})"},
      // White space may surround the object; nothing else may follow it.
      {" \t\r\n{\"schema_version\":{\"major\":2,\"minor\":0},\"status\":\"succeeded\"}\n  ", bare_written},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"}x)", "error: trailing characters"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"}{})", "error: trailing characters"},
      {R"({"schema_version":{"major":2,"minor":0},"status":"succeeded")", "error: unexpected end of input"},
  };
  for (const auto& row : rows) EXPECT_EQ(read_written(row.input), row.expected) << row.input;

  // Calls the reader directly because the row helper keeps only the message, and this check is
  // about the position.
  auto repeated =
      read_envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","status":"x"})");
  ASSERT_FALSE(repeated);
  // Only the presence of a position is checked, not where it points.
  EXPECT_TRUE(repeated.error().position);
}

// The limit is inclusive. The envelope takes one level, so the payload may use control_frame_depth
// - 1 of them, and one array more is refused.
TEST(ProtocolEnvelope, NestsAtMostTheControlFrameDepth) {
  // The envelope's own object is the first level.
  auto with_data_levels = [](std::size_t levels) {
    // Builds nested empty arrays from a count and a fill character; 2 levels give `[[]]`. The text
    // stays balanced at any depth, so depth is the only thing that can make the read fail.
    return R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)" +
           std::string(levels, '[') + std::string(levels, ']') + "}";
  };
  EXPECT_TRUE(read_envelope(with_data_levels(json::control_frame_depth - 1)));
  auto too_deep = read_envelope(with_data_levels(json::control_frame_depth));
  ASSERT_FALSE(too_deep);
  // Compared without the "error: " prefix, which only the row helper adds.
  EXPECT_EQ(too_deep.error().message, "nesting too deep");
}

// Reading from a value must give the same result as reading from text, except for repeats. With
// "conflict" followed by "succeeded", the value has kept only the last status by the time the
// envelope is read, so there is no duplicate left to refuse.
TEST(ProtocolEnvelope, ReadsFromAValueAsFromText) {
  EXPECT_EQ(from_value_written<MachineEnvelope>(bare), bare_written);
  // A value holds each name once, so only text can repeat a member.
  EXPECT_EQ(from_value_written<MachineEnvelope>(
                R"({"schema_version":{"major":2,"minor":0},"status":"conflict","status":"succeeded"})"),
            bare_written);
  auto envelope = read_envelope(bare);
  ASSERT_TRUE(envelope);
  // Writing through a value must give the same text as writing directly, so the value has to keep
  // the members in the writer's order.
  EXPECT_EQ(json::to_compact(codec::to_value(*envelope)), bare_written);
}

// Conversion to the typed form decodes only the payload; the other members are carried over as
// they are. The reverse turns the payload back into plain JSON.
TEST(ProtocolEnvelope, TypedFormsDecodeTheDataAndCarryTheRest) {
  // The payload has its members out of written order and an extra `note`, so the typed text below
  // can show what decoding changes.
  auto generic = read_envelope(
      R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"accepted",)"
      R"("data":{"state":"accepted","accepted_digest":"d","operation_id":"op","note":1},)"
      R"("operation":{"operation_id":"op","state":"accepted","sequence":7,"cancellable":false},)"
      R"("warnings":[{"code":"w","details_schema":"s"}]})");
  ASSERT_TRUE(generic);
  // The generic envelope is still needed after the conversion, as the carried members are compared
  // with it.
  auto typed = to_typed<ApplyResultV1>(*generic);
  ASSERT_TRUE(typed) << typed.error().message;
  ASSERT_TRUE(typed->data);
  EXPECT_EQ(typed->data->accepted_digest.text(), "d");
  EXPECT_EQ(typed->request_id, "r");
  EXPECT_EQ(typed->warnings, generic->warnings);
  EXPECT_EQ(typed->operation, generic->operation);
  // Decoding is not lossless: `note` is gone and the payload's members now stand in the order of
  // their type. Code that must pass on unknown payload members has to keep the generic form.
  EXPECT_EQ(codec::to_compact(*typed),
            R"({"schema_version":{"major":2,"minor":0},"request_id":"r","status":"accepted",)"
            R"("data":{"operation_id":"op","accepted_digest":"d","state":"accepted"},)"
            R"("operation":{"operation_id":"op","state":"accepted","sequence":7,"cancellable":false},)"
            R"("warnings":[{"code":"w","details_schema":"s"}],"next_actions":[]})");
  // Both sides come from the typed envelope, so this shows that converting back to the generic
  // form does not alter the written text.
  EXPECT_EQ(codec::to_compact(to_generic(*typed)), codec::to_compact(*typed));

  // A missing payload is not an error for the typed form, even though ApplyResultV1 has required
  // members; the typed data simply stays empty.
  auto without_data = to_typed<ApplyResultV1>(*read_envelope(bare));
  ASSERT_TRUE(without_data);
  EXPECT_FALSE(without_data->data);

  // A payload that is present must decode in full, or the whole conversion fails. The message is
  // that of the payload type alone and doesn't say that the member was missing under `data`.
  auto wrong = to_typed<ApplyResultV1>(*read_envelope(
      R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"operation_id":"op"}})"));
  ASSERT_FALSE(wrong);
  EXPECT_EQ(wrong.error().message, "missing field `accepted_digest`");

  // Data that writes itself as null becomes no data, as reading the written envelope would give.
  MachineEnvelopeV2<std::optional<std::string>> null_data;
  // Fills the outer optional with an empty inner one, so there is data and it writes itself as
  // null. Assigning nullopt would instead empty the outer optional, and the check below would pass
  // without testing anything.
  null_data.data.emplace(std::nullopt);
  EXPECT_FALSE(to_generic(null_data).data);
}

}  // namespace
}  // namespace norvane_application_api::protocol
