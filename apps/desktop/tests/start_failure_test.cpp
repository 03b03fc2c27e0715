#include "norvane/desktop/bootstrap/start_failure.hpp"

#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>

namespace norvane_desktop::bootstrap {
namespace {

// Every kind has a code of its own, and its code reads back as that kind.
TEST(StartFailureTest, EveryKindHasItsOwnCodeAndTheCodeReadsBack) {
  std::set<std::string_view> seen;
  for (auto index = 0; index < static_cast<int>(StartFailureKind::other); ++index) {
    const auto kind = static_cast<StartFailureKind>(index);
    const std::string_view code = code_text(kind);
    ASSERT_FALSE(code.empty()) << index;
    EXPECT_TRUE(seen.insert(code).second) << code;
    EXPECT_EQ(start_failure_kind(code), kind) << code;
    const StartFailure failure(kind);
    EXPECT_EQ(failure.code(), code);
    EXPECT_EQ(StartFailure(std::string(code)), kind) << code;
  }
}

// The codes are what the start report, the page and the log have always been given.
TEST(StartFailureTest, TheCodesAreTheOnesThePageKnows) {
  const std::pair<StartFailureKind, std::string_view> table[] = {
      {StartFailureKind::desktop_already_running, "DESKTOP_ALREADY_RUNNING"},
      {StartFailureKind::private_path_unavailable, "PRIVATE_PATH_UNAVAILABLE"},
      {StartFailureKind::resident_endpoint_invalid, "RESIDENT_ENDPOINT_INVALID"},
      {StartFailureKind::gateway_listener_change_not_authorized, "GATEWAY_LISTENER_CHANGE_NOT_AUTHORIZED"},
      {StartFailureKind::protected_channel_closed, "PROTECTED_CHANNEL_CLOSED"},
      {StartFailureKind::daemon_upgrade_storage_failed, "DAEMON_UPGRADE_STORAGE_FAILED"},
      {StartFailureKind::upgrade_stop_pending, "UPGRADE_STOP_PENDING"},
  };
  for (const auto& [kind, code] : table) EXPECT_EQ(code_text(kind), code);
}

// A code of no known kind, handed over by a step that speaks in codes, is kept as it came, with its cause.
TEST(StartFailureTest, AnUnknownCodeIsKeptAsItCame) {
  const StartFailure failure("SOMETHING_ELSE", "why");
  EXPECT_EQ(failure, StartFailureKind::other);
  EXPECT_EQ(failure.code(), "SOMETHING_ELSE");
  EXPECT_EQ(start_failure_kind(""), StartFailureKind::other);
  EXPECT_EQ(start_failure_kind("desktop_already_running"), StartFailureKind::other);
  std::ostringstream shown;
  shown << failure << " / " << StartFailure(StartFailureKind::data_disk_full);
  EXPECT_EQ(shown.str(), "SOMETHING_ELSE (why) / DATA_DISK_FULL");
}

}  // namespace
}  // namespace norvane_desktop::bootstrap
