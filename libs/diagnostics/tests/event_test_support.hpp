#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "norvane/diagnostics/level.hpp"
#include "norvane/diagnostics/record.hpp"
#include "norvane/domain/testing/records.hpp"

// What the event body tests share: readable tokens in rows, row checks and golden record lines.
namespace norvane_diagnostics::testing {

// Rows name tokens as $A, $B, $C (64 digits each) to keep them readable.
inline std::string event_tokens(std::string_view text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '$' && i + 1 < text.size() && text[i + 1] >= 'A' && text[i + 1] <= 'C') {
      out.append(64, static_cast<char>('a' + (text[i + 1] - 'A')));
      ++i;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The compact text written back, or "error: " and the message. An expectation of "refused" only asks that
// the body does not read, whatever the message.
using EventRow = norvane_domain::testing::Row;
inline constexpr std::string_view event_refused = "refused";

template <class T>
void event_rows(const std::vector<EventRow>& rows) {
  for (const auto& row : rows) {
    const std::string written = norvane_domain::testing::from_text_written<T>(event_tokens(row.input));
    if (row.expected == event_refused) {
      EXPECT_TRUE(written.starts_with("error: ")) << row.input << " -> " << written;
    } else {
      EXPECT_EQ(written, event_tokens(row.expected)) << row.input;
    }
  }
}

// A daemon's record line holding one event body under its tag, with the given level.
inline std::string golden_record_line(std::string_view tag, std::string_view body,
                                      level::DiagnosticLevel level) {
  return event_tokens(
             R"({"schema":"norvane.diagnostic-event/v1","timestamp_ms":1700000000123,"monotonic_ms":42,)"
             R"("component":"daemon","boot_id":"00112233445566778899aabbccddeeff","sequence":9,"level":")") +
         std::string(level::level_name(level)) + R"(","level_revision":1,"event":{")" + std::string(tag) +
         "\":" + event_tokens(body) + "}}\n";
}

// One body under its tag, and the level its record line carries.
struct GoldenLine {
  std::string_view tag;
  std::string_view body;
  level::DiagnosticLevel level;
};

// Each line is read, carries its tag and level, and is written back byte for byte.
inline void expect_golden_lines(const std::vector<GoldenLine>& lines) {
  for (const auto& golden : lines) {
    const std::string line = golden_record_line(golden.tag, golden.body, golden.level);
    auto record = record::decode_jsonl(line);
    ASSERT_TRUE(record) << line << record.error().text();
    EXPECT_EQ(record->event.tag(), golden.tag);
    EXPECT_EQ(record->event.level(), golden.level) << golden.body;
    auto written = record::encode_jsonl(*record);
    ASSERT_TRUE(written) << line;
    EXPECT_EQ(*written, line);
  }
}

}  // namespace norvane_diagnostics::testing
