#include "norvane/host_runtime/update/upgrade_preflight.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace norvane_host_runtime::upgrade_preflight {
namespace {

namespace fs = std::filesystem;
using storage_recovery::StorageRecoveryCause;

// The stand-in's preflight script for one run; the variables are cleared again afterwards.
class PreflightScript {
 public:
  // The report is a small command: "valid", "length:N", "text:..." or "recovery:cause:action",
  // among others. The ending is an exit status or "hang".
  PreflightScript(const std::string& report, const std::string& ending, const fs::path& record) {
    ::setenv("NORVANE_STANDIN_PREFLIGHT_REPORT", report.c_str(), 1);
    ::setenv("NORVANE_STANDIN_PREFLIGHT_EXIT", ending.c_str(), 1);
    ::setenv("NORVANE_STANDIN_PREFLIGHT_RECORD", record.c_str(), 1);
  }
  ~PreflightScript() {
    for (const char* name : {"NORVANE_STANDIN_PREFLIGHT_REPORT", "NORVANE_STANDIN_PREFLIGHT_EXIT",
                             "NORVANE_STANDIN_PREFLIGHT_RECORD"}) {
      ::unsetenv(name);
    }
  }
  // A copy would clear the variables in its destructor while the other object still relies on
  // them.
  PreflightScript(const PreflightScript&) = delete;
  PreflightScript& operator=(const PreflightScript&) = delete;
};

class UpgradePreflightTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/norvane-preflight-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    // mkdtemp has replaced the X characters in the array itself, so the array now holds the real
    // name.
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string recorded() const {
    std::ifstream stream(root_ / "arguments");
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
  }

  fs::path root_;
};

// No child of this process is left, running or unreaped.
bool preflight_test_no_children() {
  // waitpid gives 0 while a child is still running and a process id for one that has ended
  // unreaped, so only -1 with ECHILD means that none is left.
  return ::waitpid(-1, nullptr, WNOHANG) == -1 && errno == ECHILD;
}

TEST_F(UpgradePreflightTest, AcceptsAValidReportAndPassesTheExactCommandLine) {
  PreflightScript script("valid", "0", root_ / "arguments");
  // The space in the name shows that the path arrives as one argument and is not split on the way.
  const fs::path storage = root_ / "data root" / "storage";
  const fs::path current = root_ / "opt" / "norvane";
  auto report = checked_upgrade_preflight(NORVANE_STANDIN_PATH, storage, current);
  ASSERT_TRUE(report) << report.error().code;
  EXPECT_EQ(*report, (UpgradePreflight{.schema = "norvane.upgrade-preflight/v1",
                                       .history_cutover_required = false,
                                       .required_bytes = 4096,
                                       .available_bytes = 1048576,
                                       .recovery = std::nullopt}));
  EXPECT_EQ(recorded(), std::string(NORVANE_STANDIN_PATH) + "\n--upgrade-preflight\n--storage-root\n" +
                            storage.native() + "\n--recovery-package\n" + current.native() + "\n");
  EXPECT_TRUE(preflight_test_no_children());
}

TEST_F(UpgradePreflightTest, EveryStepAndCauseEndsWithItsCode) {
  // Left open after "recovery": so that a row can add the value and the closing brace, for example
  // null}.
  const std::string recovery_text =
      R"({"schema":"norvane.upgrade-preflight/v1","history_cutover_required":true,"required_bytes":1,)"
      R"("available_bytes":2,"recovery":)";
  // An upper bound that leaves room for a slow machine; these rows normally end far sooner. The
  // shorter deadline is for the row that never exits and has to wait it out.
  const std::chrono::milliseconds quick{10000};
  const std::chrono::milliseconds deadline{300};
  // A report of 16384 bytes is accepted and 16385 is invalid, but 70000 ends as unavailable,
  // because the blocked daemon does not exit in time. Exit status 1 turns a valid report into a
  // refusal, yet the missing_key row, also with status 1, keeps its own code: a cause in the
  // report takes precedence. Recoveries that resume, restore or name a backup are invalid whatever
  // their cause.
  const struct {
    const char* name;
    std::string report;
    std::string ending;
    std::string_view expected;  // empty: accepted
    std::chrono::milliseconds limit;
  } cases[] = {
      {"exit 1 with a valid report", "valid", "1", refused, quick},
      {"never exits", "valid", "hang", unavailable, deadline},
      // Long enough for the daemon to fill the pipe and block, as the deadline would find it.
      {"a report larger than the pipe holds", "length:70000", "0", unavailable,
       std::chrono::milliseconds(1000)},
      {"a report of 16,384 bytes", "length:16384", "0", "", quick},
      {"a report of 16,385 bytes", "length:16385", "0", invalid, quick},
      {"no output", "none", "0", unavailable, quick},
      {"not JSON", "text:ready", "0", unavailable, quick},
      {"an extra member", "extra", "0", unavailable, quick},
      {"a missing member",
       R"(text:{"schema":"norvane.upgrade-preflight/v1","history_cutover_required":false,"available_bytes":1})",
       "0", unavailable, quick},
      {"another schema", "schema:norvane.upgrade-preflight/v2", "0", invalid, quick},
      {"a null recovery", "text:" + recovery_text + "null}", "0", "", quick},
      {"a recovery of another schema",
       "text:" + recovery_text + R"({"schema":"other","cause":"locked","action":"retry_current"}})", "0",
       invalid, quick},
      {"a recovery that resumes", "recovery:insufficient_space:resume_current", "0", invalid, quick},
      {"a recovery that restores", "recovery:locked:restore_complete_group", "0", invalid, quick},
      {"a recovery naming a backup", "recovery:missing_package:retry_current:backup", "0", invalid, quick},
      {"a recovery with a backup batch",
       "text:" + recovery_text +
           R"({"schema":"norvane.storage-startup-recovery/v1","cause":"locked","action":"retry_current",)"
           R"("backup_batch":"b"}})",
       "0", invalid, quick},
      {"missing_package", "recovery:missing_package:retry_current", "0", recovery_package_missing, quick},
      {"invalid_package", "recovery:invalid_package:preserve_and_diagnose", "0", recovery_package_invalid,
       quick},
      {"insufficient_space", "recovery:insufficient_space:retry_current", "0", insufficient_space, quick},
      {"access_denied", "recovery:access_denied:retry_current", "0", refused, quick},
      {"locked", "recovery:locked:retry_current", "0", refused, quick},
      {"missing_key", "recovery:missing_key:retry_current", "1", key_unavailable, quick},
      {"unsupported_format", "recovery:unsupported_format:retry_current", "0", refused, quick},
      {"namespace_unavailable", "recovery:namespace_unavailable:retry_current", "0", refused, quick},
      {"migration_failed", "recovery:migration_failed:preserve_and_diagnose", "0", refused, quick},
      {"unknown_state", "recovery:unknown_state:retry_current", "0", refused, quick},
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.name);
    // Built anew for each row and destroyed at its end, so no setting carries over to the next.
    PreflightScript script(row.report, row.ending, root_ / "arguments");
    auto result =
        checked_upgrade_preflight_for_testing(NORVANE_STANDIN_PATH, root_ / "storage", root_ / "app",
                                              PreflightTiming{row.limit, std::chrono::milliseconds(5)});
    if (row.expected.empty()) {
      EXPECT_TRUE(result) << result.error().code;
    } else {
      // Ends the whole test, not just this row; the trace above names the row that failed.
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().code, row.expected);
    }
    // Matters most for the rows that run into their limit: the daemon must have been stopped and
    // reaped, not just given up on.
    EXPECT_TRUE(preflight_test_no_children());
  }
}

TEST_F(UpgradePreflightTest, ARefusalForACauseCarriesItsRecoveryRecord) {
  PreflightScript script("recovery:insufficient_space:retry_current", "0", root_ / "arguments");
  auto checked = checked_upgrade_preflight(NORVANE_STANDIN_PATH, root_ / "storage", root_ / "app");
  ASSERT_FALSE(checked);
  ASSERT_TRUE(checked.error().recovery);
  EXPECT_EQ(checked.error().recovery->cause, StorageRecoveryCause::insufficient_space);
  // The same run through the simpler call, which returns the code alone, without the recovery
  // record.
  EXPECT_EQ(run_upgrade_preflight(NORVANE_STANDIN_PATH, root_ / "storage", root_ / "app"),
            std::unexpected(insufficient_space));
}

TEST_F(UpgradePreflightTest, ADaemonThatCannotStartIsUnavailable) {
  // A path that does not exist and a bare name without a directory; both give the same code as a
  // daemon that starts but delivers no report.
  for (const fs::path& daemon : {root_ / "missing" / "norvaned", fs::path("norvaned")}) {
    EXPECT_EQ(run_upgrade_preflight(daemon, root_ / "storage", root_ / "app"), std::unexpected(unavailable))
        << daemon;
  }
}

}  // namespace
}  // namespace norvane_host_runtime::upgrade_preflight
