/*
 * Pins the numeric values and texts of the event error codes, and the lookups that lead to them
 * from client failures, error categories, stable codes and native failure strings. The numbers
 * form blocks: client failures from 0, stable codes from 10, categories from 24, with later
 * additions at the end. A lookup that finds no match yields an empty optional. The last tests
 * cover reading codes from JSON, including the exact error messages.
 */
#include "norvane/diagnostics/error.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"

namespace norvane_diagnostics::error {
namespace {

namespace codec = norvane_domain::json::codec;

// The loop index is the client failure's own position; the two tables give the event code's value
// and text expected for it.
TEST(EventErrorCodes, ClientFailureTable) {
  const std::vector<std::string_view> client_codes = {
      "locator_unavailable", "transport_unavailable", "deadline",          "peer_rejected",
      "schema_incompatible", "frame_invalid",         "frame_too_large",   "response_mismatch",
      "protected_input_unavailable", "observation_stopped", "unsupported_platform"};
  // The first ten positions map to themselves. Index 10 jumps to 17, because unsupported_platform
  // uses the entry in the stable block instead of having a second one.
  const std::vector<int> positions = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 17};
  for (std::size_t i = 0; i < client_codes.size(); ++i) {
    auto code = event_code_for_client_failure(i);
    ASSERT_TRUE(code);
    EXPECT_EQ(static_cast<int>(*code), positions[i]);
    EXPECT_EQ(codec::Codec<EventErrorCode>::text(*code), client_codes[i]);
  }
  // One past the last client failure, so the lookup must come back empty and not run on into the
  // stable codes.
  EXPECT_FALSE(event_code_for_client_failure(11));
}

// A category's event code is its index plus 24: index 6 gives 30, which is recovery. Inserting a
// code ahead of this block would shift all eight.
TEST(EventErrorCodes, ErrorCategoryBlock) {
  const std::vector<std::string_view> categories = {"usage",       "conflict",        "authorization", "not_found",
                                                    "unavailable", "action_required", "recovery",      "internal"};
  for (std::size_t i = 0; i < categories.size(); ++i) {
    auto code = event_code_for_error_category(i);
    ASSERT_TRUE(code);
    EXPECT_EQ(static_cast<std::size_t>(*code), 24 + i);
    EXPECT_EQ(codec::Codec<EventErrorCode>::text(*code), categories[i]);
  }
  EXPECT_EQ(event_code_for_error_category(6), EventErrorCode::recovery);
  EXPECT_FALSE(event_code_for_error_category(8));
}

TEST(EventErrorCodes, StableAndNativeFailureCodes) {
  // The nine original stable codes sit at their own value plus 10, so they fill 10 to 18. Their
  // text is the same in both enums and also leads back to the same event code as a native failure.
  for (std::size_t i = 0; i < 9; ++i) {
    const auto stable = static_cast<StableErrorCode>(i);
    EXPECT_EQ(static_cast<std::size_t>(event_code_for(stable)), i + 10);
    EXPECT_EQ(codec::Codec<EventErrorCode>::text(event_code_for(stable)), stable_error_text(stable));
    EXPECT_EQ(event_code_for_native_failure(stable_error_text(stable)), event_code_for(stable));
  }
  // Codes added later follow the outcomes, so that every event code before them keeps its place.
  for (const auto stable : {StableErrorCode::settings_unreadable, StableErrorCode::settings_file_unsafe}) {
    // The plus 10 rule does not hold for these two, so only their place after external_error is
    // checked.
    EXPECT_GT(event_code_for(stable), EventErrorCode::external_error);
    EXPECT_EQ(codec::Codec<EventErrorCode>::text(event_code_for(stable)), stable_error_text(stable));
    EXPECT_EQ(event_code_for_native_failure(stable_error_text(stable)), event_code_for(stable));
  }
  struct Row {
    std::string_view code;
    std::optional<EventErrorCode> event_code;
  };
  // Matching is exact in case, and each code has one accepted spelling. RESIDENT_UNAVAILABLE is
  // found but its lower-case form is not, while settings_busy is known only in lower case. The
  // text internal names an event code, yet it is no native failure, so it gives nothing.
  for (const Row& row : std::vector<Row>{
           {"RESIDENT_UNAVAILABLE", EventErrorCode::resident_unavailable},
           {"CLIENT_CONTEXT_INVALID", EventErrorCode::client_context_invalid},
           {"READ_SNAPSHOT_CHANGED", EventErrorCode::read_snapshot_changed},
           {"CONFIRMATION_STALE", EventErrorCode::confirmation_stale},
           {"RESPONSE_DATA_MISSING", EventErrorCode::response_data_missing},
           {"resident_unavailable", std::nullopt},
           {"SETTINGS_BUSY", std::nullopt},
           {"internal", std::nullopt},
           {"", std::nullopt},
       }) {
    EXPECT_EQ(event_code_for_native_failure(row.code), row.event_code) << row.code;
  }
}

// One text stands for three different numbers: 17 as an event code, 10 as a subsystem reason and 7
// as a stable code. A value must therefore be converted through the lookups or the text, not cast
// from one enum to another.
TEST(EventErrorCodes, SameTextInSeparateLists) {
  EXPECT_EQ(codec::from_text<EventErrorCode>(R"("unsupported_platform")"), EventErrorCode::unsupported_platform);
  EXPECT_EQ(static_cast<int>(EventErrorCode::unsupported_platform), 17);
  EXPECT_EQ(codec::from_text<SubsystemReason>(R"("unsupported_platform")"), SubsystemReason::unsupported_platform);
  EXPECT_EQ(static_cast<int>(SubsystemReason::unsupported_platform), 10);
  EXPECT_EQ(static_cast<int>(StableErrorCode::unsupported_platform), 7);
  EXPECT_EQ(static_cast<int>(SubsystemReason::writer_owned), 0);
  EXPECT_FALSE(codec::from_text<SubsystemReason>(R"("deadline")"));
}

// A code may be a plain string or an object whose single key is the code and whose value is null.
// A bare number is refused even when it lies within the enum's range, as 14 does.
TEST(EventErrorCodes, ReadingForms) {
  struct Row {
    std::string_view input;
    std::string_view expected;
  };
  for (const Row& row : std::vector<Row>{
           {R"({"settings_busy":null})", "settings_busy"},
           {R"( "deadline" )", "deadline"},
           {R"({"settings_busy":true})", "error: invalid type: boolean `true`, expected unit"},
           {R"({"settings_busy":null,"deadline":null})", "error: invalid value: map, expected map with a single key"},
           {"{}", "error: invalid value: map, expected map with a single key"},
           {"null", "error: invalid type: null, expected string or map"},
           {"14", "error: invalid type: integer `14`, expected string or map"},
           {R"("Deadline")", "error: unknown variant `Deadline`, expected one of `locator_unavailable`, "
                             "`transport_unavailable`, `deadline`, `peer_rejected`, `schema_incompatible`, "
                             "`frame_invalid`, `frame_too_large`, `response_mismatch`, "
                             "`protected_input_unavailable`, `observation_stopped`, `window_denied`, `path_unsafe`, "
                             "`settings_invalid`, `settings_conflict`, `settings_busy`, `settings_unwritable`, "
                             "`override_active`, `unsupported_platform`, `diagnostics_unavailable`, "
                             "`resident_unavailable`, `client_context_invalid`, `read_snapshot_changed`, "
                             "`confirmation_stale`, `response_data_missing`, `usage`, `conflict`, `authorization`, "
                             "`not_found`, `unavailable`, `action_required`, `recovery`, `internal`, `denied`, "
                             "`stale`, `cancelled`, `timeout`, `external_error`, `settings_unreadable`, "
                             "`settings_file_unsafe`"},
       }) {
    auto code = codec::from_text<EventErrorCode>(row.input);
    // Folds success and failure into one string, so a single table can hold both the code texts
    // and the messages.
    std::string got = code ? std::string(codec::Codec<EventErrorCode>::text(*code)) : "error: " + code.error().message;
    EXPECT_EQ(got, row.expected) << row.input;
  }
  // A space inside the quotes is part of the name and makes it unknown, unlike the spaces around
  // the quotes in the table above.
  auto trailing_space = codec::from_text<SubsystemReason>(R"("writer_owned ")");
  ASSERT_FALSE(trailing_space);
  EXPECT_TRUE(trailing_space.error().message.starts_with("unknown variant `writer_owned `, expected one of "));
}

}  // namespace
}  // namespace norvane_diagnostics::error
