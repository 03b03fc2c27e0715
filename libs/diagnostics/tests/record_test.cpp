/*
 * Checks how one diagnostic record becomes a line of JSON and how such a line is read back. A
 * fixed record and its exact expected line serve as the common base; the tests change one part of
 * either and compare the resulting bytes, record or error message. Writing has one accepted form,
 * while reading also takes other key orders, nulls for absent identifiers and a positional array.
 * The last tests cover the level order and the reading of levels from parsed JSON values.
 */
#include "norvane/diagnostics/record.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvane_diagnostics::record {
namespace {

using event::DiagnosticEvent;
using level::DiagnosticLevel;

constexpr std::string_view boot_hex = "00112233445566778899aabbccddeeff";
constexpr std::string_view session_hex = "0123456789abcdef0123456789abcdef";
constexpr std::string_view span_hex = "fedcba9876543210fedcba9876543210";
constexpr std::string_view parent_span_hex = "aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb";

// Builds the record that level_applied_line spells out, so the two have to be changed together.
// The parent session, span and parent span are not set here, which is why their keys are missing
// from that line.
DiagnosticRecordV1 level_applied_record() {
  DiagnosticRecordV1 record;
  record.timestamp_ms = 1700000000123;
  record.monotonic_ms = 42;
  record.component = level::Component::desktop;
  // The parse result is dereferenced without a check, so boot_hex has to stay a valid identifier:
  // 32 lowercase hex digits. The Refusals test shows that uppercase digits are not accepted.
  record.boot_id = *identity::BootId::parse(boot_hex);
  record.sequence = 7;
  record.level = DiagnosticLevel::info;
  record.level_revision = 3;
  record.event = event::system::LevelApplied{DiagnosticLevel::info, 3, level::LevelSource::persisted};
  return record;
}

// The key order and the closing line feed are part of the expected output, since the encoder test
// compares this text byte for byte.
constexpr std::string_view level_applied_line =
    R"({"schema":"norvane.diagnostic-event/v1","timestamp_ms":1700000000123,"monotonic_ms":42,)"
    R"("component":"desktop","boot_id":"00112233445566778899aabbccddeeff","sequence":7,"level":"info",)"
    R"("level_revision":3,"event":{"level_applied":{"level":"info","revision":3,"source":"persisted"}}})"
    "\n";

TEST(RecordLine, NineMembersWhenNoIdentifierIsPresent) {
  auto line = encode_jsonl(level_applied_record());
  ASSERT_TRUE(line);
  EXPECT_EQ(*line, level_applied_line);
}

TEST(RecordLine, TwelveMembersWithEventLast) {
  DiagnosticRecordV1 record = level_applied_record();
  record.component = level::Component::daemon;
  record.level = DiagnosticLevel::warn;
  record.parent_session_id = *identity::SessionId::parse(session_hex);
  record.span_id = *identity::SpanId::parse(span_hex);
  record.parent_span_id = *identity::SpanId::parse(parent_span_hex);
  // The two nullopt members, client_name and request_token, must leave no key behind, so the
  // expected event text starts directly with operation.
  record.event = event::control::ControlCallEnd{.client_name = std::nullopt,
                                                .operation = event::control::ControlOperation::compute_scan,
                                                .request_token = std::nullopt,
                                                .submission = event::control::SubmissionState::unknown,
                                                .error = error::EventErrorCode::deadline,
                                                .elapsed_ms = 30000};
  auto line = encode_jsonl(record);
  ASSERT_TRUE(line);
  EXPECT_EQ(*line,
            R"({"schema":"norvane.diagnostic-event/v1","timestamp_ms":1700000000123,"monotonic_ms":42,)"
            R"("component":"daemon","boot_id":"00112233445566778899aabbccddeeff","sequence":7,"level":"warn",)"
            R"("level_revision":3,"parent_session_id":"0123456789abcdef0123456789abcdef",)"
            R"("span_id":"fedcba9876543210fedcba9876543210","parent_span_id":"aaaaaaaaaaaaaaaabbbbbbbbbbbbbbbb",)"
            R"("event":{"control_call_end":{"operation":"compute_scan","submission":"unknown","error":"deadline",)"
            R"("elapsed_ms":30000}}})"
            "\n");
  auto back = decode_jsonl(*line);
  ASSERT_TRUE(back) << back.error().text();
  // Comparing whole records also proves that the keys left out of the event came back as absent.
  EXPECT_EQ(*back, record);
}

TEST(RecordLine, LimitCountsTheLineFeed) {
  // 4095 characters plus the line feed make 4096 bytes, the longest accepted line. 4096 characters
  // would make 4097 and are refused, not cut short.
  auto longest = finish_line_for_testing(std::string(4095, 'x'));
  ASSERT_TRUE(longest);
  EXPECT_EQ(longest->size(), 4096u);
  EXPECT_EQ(longest->back(), '\n');
  EXPECT_EQ(finish_line_for_testing(std::string(4096, 'x')), std::unexpected(RecordEncodeError::too_large));
}

TEST(RecordLine, ReadsMembersInAnyOrderAndTheArrayForm) {
  const DiagnosticRecordV1 expected = level_applied_record();
  // The same record in four spellings: the written line, reversed keys without a line feed, a line
  // with a leading space, a null span_id and a CRLF ending, and an array. The array is positional,
  // so the three absent identifiers need their nulls to keep the event in twelfth place; the event
  // body inside it is positional too.
  const std::vector<std::string> inputs = {
      std::string(level_applied_line),
      R"({"event":{"level_applied":{"source":"persisted","revision":3,"level":"info"}},"level_revision":3,)"
      R"("level":"info","sequence":7,"boot_id":"00112233445566778899aabbccddeeff","component":"desktop",)"
      R"("monotonic_ms":42,"timestamp_ms":1700000000123,"schema":"norvane.diagnostic-event/v1"})",
      R"( {"schema":"norvane.diagnostic-event/v1","timestamp_ms":1700000000123,"monotonic_ms":42,)"
      R"("component":"desktop","boot_id":"00112233445566778899aabbccddeeff","sequence":7,"level":"info",)"
      R"("level_revision":3,"span_id":null,"event":{"level_applied":{"level":"info","revision":3,)"
      R"("source":"persisted"}}})"
      "\r\n",
      R"(["norvane.diagnostic-event/v1",1700000000123,42,"desktop","00112233445566778899aabbccddeeff",7,"info",3,)"
      R"(null,null,null,{"level_applied":["info",3,"persisted"]}])",
  };
  for (const auto& input : inputs) {
    auto record = decode_jsonl(input);
    ASSERT_TRUE(record) << input << "\n" << record.error().text();
    EXPECT_EQ(*record, expected) << input;
  }
}

TEST(RecordLine, ReaderDoesNotCompareTheLevelWithTheEvent) {
  std::string line(level_applied_line);
  // The count 14 is the length of "level":"info" with its quotes. find stops at the first match,
  // which is the record's own level; the event's equal text further on stays as it is, so the two
  // levels now differ.
  line.replace(line.find(R"("level":"info")"), 14, R"("level":"error")");
  auto record = decode_jsonl(line);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->level, DiagnosticLevel::error);
  EXPECT_EQ(record->event.level(), DiagnosticLevel::info);
}

// The line with one member's text replaced.
std::string with(std::string_view from, std::string_view to) {
  std::string line(level_applied_line);
  // Replaces the first match alone. For "level":"info" that is the record's level, not the one
  // inside the event.
  auto at = line.find(from);
  // A fatal assertion cannot be used in a function that returns a value. If the text is not found,
  // the failure is recorded here and replace then throws out_of_range, so a row cannot quietly
  // test the unchanged line.
  EXPECT_NE(at, std::string::npos) << from;
  line.replace(at, from.size(), to);
  return line;
}

TEST(RecordLine, Refusals) {
  struct Row {
    std::string input;
    std::string_view message;
  };
  const std::string schema = R"("schema":"norvane.diagnostic-event/v1",)";
  // Each row breaks one rule, or two where the order of judging matters. With "schema":"v2" before
  // "bogus" the schema is reported; with the keys swapped the unknown field is reported, because
  // members are judged as they are met. Missing fields can be known only once the object has
  // ended.
  const std::vector<Row> rows = {
      {with(schema, R"("schema":"norvane.diagnostic-event/v2",)"), "unsupported diagnostic record schema"},
      {with(schema, R"("schema":"NORVANE.DIAGNOSTIC-EVENT/V1",)"), "unsupported diagnostic record schema"},
      {with(schema, R"("schema":" norvane.diagnostic-event/v1",)"), "unsupported diagnostic record schema"},
      {with(schema, R"("schema":1,)"), "invalid type: integer `1`, expected a string"},
      // The schema is judged when met, before any later member.
      {with(schema, R"("schema":"v2","bogus":1,)"), "unsupported diagnostic record schema"},
      {with(schema, R"("bogus":1,"schema":"v2",)"),
       "unknown field `bogus`, expected one of `schema`, `timestamp_ms`, `monotonic_ms`, `component`, `boot_id`, "
       "`sequence`, `level`, `level_revision`, `parent_session_id`, `span_id`, `parent_span_id`, `event`"},
      {with(schema, ""), "missing field `schema`"},
      {with(schema, schema + schema), "duplicate field `schema`"},
      {with(R"("level":"info")", R"("level":"INFO")"), "invalid diagnostic level"},
      {with(R"("level":"info")", R"("level":"warning")"), "invalid diagnostic level"},
      {with(R"("level":"info")", R"("level":" info")"), "invalid diagnostic level"},
      {with(R"("level":"info")", R"("level":2)"), "invalid type: integer `2`, expected a string"},
      {with(R"("level":"info")", R"("level":{"info":null})"), "invalid type: map, expected a string"},
      {with(R"("timestamp_ms":1700000000123)", R"("timestamp_ms":-1)"),
       "invalid value: integer `-1`, expected u64"},
      {with(R"("timestamp_ms":1700000000123)", R"("timestamp_ms":1.5)"),
       "invalid type: floating point `1.5`, expected u64"},
      {with(R"("component":"desktop")", R"("component":"Desktop")"),
       "unknown variant `Desktop`, expected one of `desktop`, `daemon`, `client_core`, `gateway`, `worker`, `cpa`, "
       "`diagnostics`"},
      {with(boot_hex, "00112233445566778899AABBCCDDEEFF"), "invalid diagnostic identifier token"},
      {with(R"("sequence":7,)", ""), "missing field `sequence`"},
      {with(R"(,"event":{"level_applied":{"level":"info","revision":3,"source":"persisted"}})", ""),
       "missing field `event`"},
      {with("}}}\n", "}}}{}"), "trailing characters"},
      {std::string(level_applied_line) + std::string(level_applied_line), "trailing characters"},
      {"5", "invalid type: integer `5`, expected struct DiagnosticRecordV1"},
      {R"(["norvane.diagnostic-event/v1",1,2,"desktop","00112233445566778899aabbccddeeff",7,"info",3,null,null,null])",
       "invalid length 11, expected struct DiagnosticRecordV1 with 12 elements"},
  };
  for (const auto& row : rows) {
    auto record = decode_jsonl(row.input);
    ASSERT_FALSE(record) << row.input;
    EXPECT_EQ(record.error().message, row.message) << row.input;
    // A position is expected for errors about content too, such as a missing field or a wrong
    // array length, not just for broken JSON syntax.
    EXPECT_TRUE(record.error().position) << row.input;
  }
}

TEST(RecordLine, NestingDeeperThan128LevelsFails) {
  // The record is level 1; an event of n nested arrays reaches level n + 1.
  auto nested_event = [](std::size_t arrays) {
    return with(R"("event":{"level_applied":{"level":"info","revision":3,"source":"persisted"}})",
                R"("event":)" + std::string(arrays, '[') + std::string(arrays, ']'));
  };
  // 127 arrays inside the record reach level 128, which is still parsed and then fails because an
  // event cannot be a sequence. With 128 arrays the depth reaches 129 and the nesting error comes
  // first.
  auto deepest = decode_jsonl(nested_event(127));
  ASSERT_FALSE(deepest);
  EXPECT_EQ(deepest.error().message, "invalid type: sequence, expected string or map");
  auto too_deep = decode_jsonl(nested_event(128));
  ASSERT_FALSE(too_deep);
  EXPECT_EQ(too_deep.error().message, "nesting too deep");
}

TEST(Level, OrderAndGate) {
  using enum DiagnosticLevel;
  // The first argument is the gate and the second is the level of the record being judged. A gate
  // lets through its own level and the more severe ones: info admits error, warn and info, but not
  // debug.
  EXPECT_TRUE(level::admits(info, error));
  EXPECT_TRUE(level::admits(info, warn));
  EXPECT_TRUE(level::admits(info, info));
  EXPECT_FALSE(level::admits(info, debug));
  EXPECT_TRUE(level::admits(debug, debug));
  EXPECT_FALSE(level::admits(error, warn));
  EXPECT_EQ(level::level_name(warn), "warn");
}

TEST(Level, ReadingFromAParsedValue) {
  namespace json = norvane_domain::json;
  // Dereferences the parse result unchecked, so the text passed in has to be valid JSON. The bad
  // inputs below are valid JSON with a wrong value, which leaves the refusal to the level reader.
  auto value = [](std::string_view text) { return *json::parse(text); };
  EXPECT_EQ(level::read_level(value(R"("debug")")), DiagnosticLevel::debug);
  const auto capitalised = level::read_level(value(R"("Debug")"));
  ASSERT_FALSE(capitalised);
  EXPECT_EQ(capitalised.error().message, "invalid diagnostic level");
  const auto number = level::read_level(value("3"));
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: integer `3`, expected a string");

  namespace codec = norvane_domain::json::codec;
  // The JSON word is "default", which C++ reserves as a keyword, so the enumerator's name differs
  // from the text. Reading by enumerator name would fail here.
  EXPECT_EQ(codec::from_value<level::LevelSource>(value(R"("default")")), level::LevelSource::default_level);
  const auto padded = codec::from_value<level::LevelSource>(value(R"("persisted ")"));
  ASSERT_FALSE(padded);
  EXPECT_EQ(padded.error().message, "invalid level source");
  EXPECT_EQ(codec::to_compact(level::LevelSource::smoke_override), R"("smoke_override")");
}

}  // namespace
}  // namespace norvane_diagnostics::record
