/*
 * Runs `read_ready` on one end of a socket pair while a scripted clock writes the daemon's bytes
 * into the other end at chosen moments. SetUp opens the pair and notes the start time, `at`
 * schedules output relative to it, and `wait` runs the reader with the shared cancel flag, phase
 * slot and clock. Because the clock is scripted, limits of 210 seconds and two hours can be
 * checked to the second. Tests with several cases call TearDown and SetUp themselves, so every
 * case gets its own pair.
 */
#include "norvane/desktop/bootstrap/startup_progress.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>

#include "desktop_test_support.hpp"

namespace norvane_desktop::bootstrap::startup_progress {
namespace {

using namespace std::chrono_literals;
using norvane_host_runtime::storage_progress::UpgradePhaseCell;
using testing::ScriptedClock;

// The phase is pasted in unescaped and unchecked, so a test can also build a frame with a wrong
// spelling such as "Backup".
std::string progress(const char* phase) {
  return std::string("{\"schema\":\"norvane.daemon-upgrade-progress/v1\",\"phase\":\"") + phase + "\"}\n";
}
constexpr char ready[] = "{\"schema\":\"norvane.daemon-ready/v1\"}\n";

// The daemon's standard output as a scripted peer: what it writes, and when, measured from the start of
// the wait.
class ReadyWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends), 0);
    output_ = ends[0];
    daemon_ = ends[1];
    ASSERT_TRUE(nonblocking(output_).has_value());
    // Read last, because both the scripted times and the expected failure times count from here;
    // `at` may only be used after this.
    start_ = clock_.now();
  }
  void TearDown() override {
    ::close(output_);
    ::close(daemon_);
  }
  void at(std::chrono::nanoseconds after_start, std::string bytes) {
    clock_.at(start_ + after_start, [this, bytes = std::move(bytes)] {
      // The whole text goes out in one write, so several frames can reach the reader together.
      ASSERT_EQ(::write(daemon_, bytes.data(), bytes.size()), ssize_t(bytes.size()));
    });
  }
  std::expected<std::string, FrameFailure> wait() { return read_ready(output_, cancel_, slot_, clock_); }

  int output_ = -1;
  int daemon_ = -1;
  std::atomic<bool> cancel_{false};
  std::shared_ptr<UpgradePhaseCell> slot_ = std::make_shared<UpgradePhaseCell>();
  ScriptedClock clock_;
  std::chrono::nanoseconds start_{};
};

TEST_F(ReadyWaitTest, ReturnsTheFirstLineThatIsNoProgressFrame) {
  at(1s, progress("backup"));
  at(2s, progress("validation") + ready + "after\n");
  EXPECT_EQ(wait().value(), "{\"schema\":\"norvane.daemon-ready/v1\"}");
  EXPECT_EQ(slot_->load(), StorageUpgradePhase::validation);
  // Six bytes are "after" and its newline: the reader must leave whatever follows the ending frame
  // in the socket.
  char rest[16] = {};
  EXPECT_EQ(::read(output_, rest, sizeof rest), 6);
}

TEST_F(ReadyWaitTest, ProgressExtendsTheWaitToTwoHours) {
  clock_.set_stride(100ms);
  // 200s is still inside the 210s allowed for a first frame; without it the ready frame at 3600s
  // would come far too late.
  at(200s, progress("source_check"));
  at(3600s, ready);
  EXPECT_TRUE(wait().has_value());
  EXPECT_EQ(slot_->load(), StorageUpgradePhase::source_check);
}

TEST_F(ReadyWaitTest, WorksWithoutASlot) {
  slot_.reset();
  at(1s, progress("conversion") + ready);
  EXPECT_TRUE(wait().has_value());
}

TEST_F(ReadyWaitTest, BudgetsAreMeasuredFromTheStartOfTheWait) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::chrono::seconds, std::string>> script;
    std::chrono::seconds failed_at;
  };
  // In the last case the limit stays at 7200s. Counting two hours from the frame at 100s would
  // give 7300s, and from the one at 7000s 14200s.
  const Case cases[] = {
      {"silent daemon", {}, 210s},
      {"first frame too late", {{211s, ready}}, 210s},
      {"upgrade that never ends", {{100s, progress("backup")}, {7000s, progress("conversion")}}, 7200s},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.name);
    TearDown();
    // The clock is replaced before SetUp, which takes the new start time from it.
    clock_ = ScriptedClock();
    clock_.set_stride(1s);
    SetUp();
    for (const auto& [when, bytes] : entry.script) at(when, bytes);
    EXPECT_THAT(wait(), FailedWith(FrameFailure::timeout));
    EXPECT_EQ(clock_.now() - start_, entry.failed_at);
  }
}

TEST_F(ReadyWaitTest, PhasesMustStrictlyAdvance) {
  struct Case {
    std::string script;
    std::optional<FrameFailure> result;
  };
  // Phases may be skipped, as a first frame of service_recovery shows, but a repeated or earlier
  // phase is invalid, and so is an extra or duplicate member.
  const Case cases[] = {
      {progress("backup") + progress("validation") + ready, std::nullopt},
      {progress("service_recovery") + ready, std::nullopt},
      {progress("backup") + progress("backup") + ready, FrameFailure::invalid},
      {progress("validation") + progress("conversion") + ready, FrameFailure::invalid},
      {progress("Backup") + ready, FrameFailure::invalid},
      {"{\"schema\":\"norvane.daemon-upgrade-progress/v1\",\"phase\":\"backup\",\"eta\":5}\n", FrameFailure::invalid},
      {"{\"schema\":\"norvane.daemon-upgrade-progress/v1\",\"phase\":\"backup\",\"phase\":\"validation\"}\n",
       FrameFailure::invalid},
      {"{not json}\n", FrameFailure::invalid},
  };
  for (const Case& entry : cases) {
    SCOPED_TRACE(entry.script);
    TearDown();
    SetUp();
    at(1s, entry.script);
    auto result = wait();
    if (!entry.result) {
      EXPECT_TRUE(result.has_value()) << result.error();
    } else {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error(), *entry.result);
    }
  }
}

TEST_F(ReadyWaitTest, EndsOnCancellationOrAClosedOutput) {
  at(1s, progress("backup"));
  clock_.at(start_ + 5s, [this] { cancel_ = true; });
  EXPECT_THAT(wait(), FailedWith(FrameFailure::cancelled));
  EXPECT_EQ(slot_->load(), StorageUpgradePhase::backup);

  // The second wait goes on with the same pair and the same start time, hence the later moments.
  // The output closes in the middle of a line, and the unfinished text is not returned as a frame.
  cancel_ = false;
  at(6s, "{\"schema\":");
  clock_.at(start_ + 7s, [this] { ::shutdown(daemon_, SHUT_WR); });
  EXPECT_THAT(wait(), FailedWith(FrameFailure::closed));
}

TEST_F(ReadyWaitTest, AFailureFrameEndsTheWaitLikeAReadyFrame) {
  at(1s, progress("backup") + "{\"schema\":\"norvane.daemon-startup-failure/v1\",\"code\":\"storage_locked\"}\n");
  auto line = wait();
  // The wait itself succeeds here; only `read_ending_frame` turns the returned line into the
  // failure it names.
  ASSERT_TRUE(line.has_value());
  EXPECT_THAT(read_ending_frame(*line), FailedWith(EndingFailure{StartupFailureCode::storage_locked}));
}

}  // namespace
}  // namespace norvane_desktop::bootstrap::startup_progress
