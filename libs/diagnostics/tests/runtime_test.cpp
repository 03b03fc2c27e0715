#include "norvane/diagnostics/runtime.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "norvane/diagnostics/maintenance.hpp"
#include "norvane/platform/version.hpp"
#include "runtime_test_support.hpp"

namespace norvane_diagnostics::runtime {
namespace {

using namespace std::chrono_literals;
using error::SubsystemReason;
using level::DiagnosticLevel;
using level::LevelSource;

event::DiagnosticEvent debug_event() { return event::startup::StageBegin{event::startup::StartupStage::spawn}; }
event::DiagnosticEvent error_event() { return event::system::PanicObserved{*identity::SourceFileRef::parse("a.cpp"), 1}; }

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeOptions options() {
    RuntimeOptions options;
    options.root = scratch.path() / "diagnostics";
    options.clock = clock;
    options.timing.queue_wait = 1ms;
    return options;
  }
  std::vector<record::DiagnosticRecordV1> records() const {
    std::vector<record::DiagnosticRecordV1> result;
    for (const auto& line : testing::lines_of(testing::read_file(scratch.path() / "diagnostics/desktop/current.jsonl"))) {
      auto decoded = record::decode_jsonl(line);
      EXPECT_TRUE(decoded.has_value()) << line;
      if (decoded) result.push_back(*decoded);
    }
    return result;
  }
  template <class T>
  std::vector<T> events() const {
    std::vector<T> found;
    for (const auto& record : records()) {
      if (auto* event = std::get_if<T>(&record.event)) found.push_back(*event);
    }
    return found;
  }
  settings::SettingsStore store() {
    return settings::SettingsStore(*norvane_platform::files::PrivateDir::open_directory(scratch.path() / "diagnostics", true));
  }

  testing::TemporaryDirectory scratch;
  std::shared_ptr<clock::ManualClock> clock = std::make_shared<clock::ManualClock>();
};

TEST_F(RuntimeTest, WithoutRootEverythingIsRefused) {
  auto runtime = DiagnosticRuntime::unavailable(RuntimeOptions{});
  EXPECT_TRUE(runtime.wait_armed(0ns));
  EXPECT_EQ(runtime.status(), (RuntimeStatus{0, std::nullopt, SubsystemReason::path_unsafe, DiagnosticLevel::info,
                                             true, false}));
  EXPECT_EQ(runtime.handle().try_emit(error_event()), context::EmitOutcome::dropped);
  EXPECT_EQ(runtime.settings(), nullptr);
  EXPECT_FALSE(runtime.owns_role());
}

TEST_F(RuntimeTest, ArmingFiltersEarlyRecordsAndShutdownWritesTheRest) {
  auto runtime = DiagnosticRuntime::start_background(options());
  runtime.handle().try_emit(debug_event());
  runtime.handle().try_emit(error_event());
  ASSERT_TRUE(runtime.wait_armed(60s));
  EXPECT_TRUE(runtime.owns_role());
  EXPECT_EQ(runtime.status(), (RuntimeStatus{0, std::nullopt, std::nullopt, DiagnosticLevel::info, true, false}));
  EXPECT_EQ(runtime.handle().try_emit(debug_event()), context::EmitOutcome::below_level);
  // "process_start" follows the settling. Wait until the writer has put all three on disk: shutdown's own wait
  // runs on the manual clock and gives up at once, so it must not be what lets a busy writer finish.
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (records().size() < 3 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  runtime.shutdown();

  // The early debug record and the refused one; the maintenance thread, running ahead on the manual clock,
  // may add debug reports of its own.
  EXPECT_GE(runtime.shared()->emit_counters.get(shared::emit_count::below_level), 2u);
  auto written = records();
  ASSERT_EQ(written.size(), 3u);
  // The error comes first when it was sent before the level was applied, and after the level and the start
  // record when the arming thread got there first (a busy machine may run it ahead of this one); the level
  // always comes before the start record.
  const auto error_at =
      std::ranges::find(written, event::DiagnosticEvent(error_event()), &record::DiagnosticRecordV1::event);
  ASSERT_NE(error_at, written.end());
  written.erase(error_at);
  EXPECT_EQ(written[0].event,
            event::DiagnosticEvent(event::system::LevelApplied{DiagnosticLevel::info, 0, LevelSource::default_level}));
  const auto* start = std::get_if<event::startup::ProcessStart>(&written[1].event);
  ASSERT_NE(start, nullptr);
  // The version the build declares, the same the hello and the page's context give.
  EXPECT_EQ(start->version.text(), norvane_platform::application_version);
  EXPECT_TRUE(runtime.handle().token(correlation::CorrelationKind::operation, "op").has_value());
  // No stats record: nothing failed and nothing was lost.
  EXPECT_TRUE(events<event::system::WriterStats>().empty());
}

TEST_F(RuntimeTest, OverrideWinsOverSavedLevel) {
  ASSERT_TRUE(store().save(0, DiagnosticLevel::warn).has_value());
  auto configured = options();
  configured.level_override = DiagnosticLevel::debug;
  auto runtime = DiagnosticRuntime::start_background(configured);
  ASSERT_TRUE(runtime.wait_armed(60s));
  runtime.apply_saved_level(DiagnosticLevel::error, 2);
  EXPECT_EQ(runtime.status(), (RuntimeStatus{1, std::nullopt, std::nullopt, DiagnosticLevel::warn, true, true}));
  runtime.shutdown();
  EXPECT_EQ(events<event::system::LevelApplied>(),
            (std::vector<event::system::LevelApplied>{{DiagnosticLevel::debug, 1, LevelSource::smoke_override}}));
}

TEST_F(RuntimeTest, UnreadableSettingsKeepTheDefaultAndShowTheReason) {
  std::filesystem::create_directories(scratch.path() / "diagnostics");
  testing::write_file(scratch.path() / "diagnostics/settings.json", "[]");
  auto runtime = DiagnosticRuntime::start_background(options());
  ASSERT_TRUE(runtime.wait_armed(60s));
  EXPECT_EQ(runtime.status().settings_reason, SubsystemReason::settings_invalid);
  runtime.shutdown();
  EXPECT_EQ(events<event::system::LevelApplied>(),
            (std::vector<event::system::LevelApplied>{{DiagnosticLevel::info, 0, LevelSource::default_level}}));
}

TEST_F(RuntimeTest, LevelSavedByAnotherProcessIsAppliedAtTheNextRead) {
  auto runtime = DiagnosticRuntime::start_background(options());
  ASSERT_TRUE(runtime.wait_armed(60s));
  ASSERT_TRUE(store().save(0, DiagnosticLevel::debug).has_value());
  // The maintenance thread paces itself on the manual clock: its next read comes within a simulated second.
  const shared::LevelInForce expected{DiagnosticLevel::debug, LevelSource::persisted, 1};
  auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!(runtime.shared()->level_in_force() == expected) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  EXPECT_EQ(runtime.shared()->level_in_force(), expected);
  EXPECT_EQ(runtime.handle().try_emit(debug_event()), context::EmitOutcome::accepted);
  // Both level records on disk before shutdown, for the same reason as above.
  while (events<event::system::LevelApplied>().size() < 2 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(1ms);
  }
  runtime.shutdown();
  auto applied = events<event::system::LevelApplied>();
  ASSERT_EQ(applied.size(), 2u);
  EXPECT_EQ(applied[1], (event::system::LevelApplied{DiagnosticLevel::debug, 1, LevelSource::persisted}));
}

TEST_F(RuntimeTest, SavedLevelAppliesAtOnce) {
  auto runtime = DiagnosticRuntime::start_background(options());
  ASSERT_TRUE(runtime.wait_armed(60s));
  auto saved = runtime.settings()->save(0, DiagnosticLevel::error);
  ASSERT_TRUE(saved.has_value());
  runtime.apply_saved_level(saved->level, saved->revision);
  EXPECT_EQ(runtime.handle().try_emit(event::system::DroppedSummary{}), context::EmitOutcome::below_level);
  EXPECT_EQ(runtime.status(), (RuntimeStatus{1, std::nullopt, std::nullopt, DiagnosticLevel::error, true, false}));
}

TEST_F(RuntimeTest, SecondRuntimeOnTheSameRootDoesNotOwnTheRole) {
  auto first = DiagnosticRuntime::start_background(options());
  ASSERT_TRUE(first.wait_armed(60s));
  auto second = DiagnosticRuntime::start_background(options());
  ASSERT_TRUE(second.wait_armed(60s));
  EXPECT_FALSE(second.owns_role());
  EXPECT_EQ(second.status().unavailable_reason, SubsystemReason::writer_owned);
}

TEST_F(RuntimeTest, StageEndOfAnotherStageHasNoDuration) {
  auto configured = options();
  configured.level_override = DiagnosticLevel::debug;
  auto runtime = DiagnosticRuntime::start_background(configured);
  ASSERT_TRUE(runtime.wait_armed(60s));
  auto port = runtime.port();
  port.stage_begin_with_budget(event::startup::StartupStage::spawn, 100);
  clock->advance(30ms);
  ASSERT_TRUE(port.stages.current().has_value());
  EXPECT_EQ(port.stages.current()->budget_ms, 100u);
  port.stage_end(event::startup::StartupStage::ready_wait, event::startup::StageCompleted{});
  EXPECT_FALSE(port.stages.current().has_value());
  port.stage_begin(event::startup::StartupStage::spawn);
  clock->advance(42ms);
  port.stage_end(event::startup::StartupStage::spawn, event::startup::StageCompleted{});
  runtime.shutdown();
  auto ends = events<event::startup::StageEnd>();
  ASSERT_EQ(ends.size(), 2u);
  EXPECT_EQ(ends[0].elapsed_ms, 0u);
  EXPECT_GE(ends[1].elapsed_ms, 42u);
}

TEST_F(RuntimeTest, ShutdownGivesUpOnAWriterThatDoesNotFinish) {
  auto configured = options();
  configured.timing.writer_wait = 20ms;
  configured.timing.shutdown_deadline = 30ms;
  auto [runtime, plan] = DiagnosticRuntime::prepare(configured);
  // Settled with a writer that never finishes and maintenance that never ends.
  {
    std::lock_guard lock(plan.files->mutex);
    plan.files->state.settled = true;
    plan.files->state.owns_role = true;
    plan.files->state.writer = writer::WriterHandle{plan.shared, std::make_shared<shared::Completion>(),
                                                    std::make_shared<std::atomic<bool>>(true)};
  }
  auto started = std::chrono::steady_clock::now();
  runtime.shutdown();
  auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_GE(waited, 30ms);
  // It gives up rather than waiting on; a loaded machine may take a while to get round to it.
  EXPECT_LT(waited, 10s);
  EXPECT_TRUE(plan.shared->closing.load());
}

}  // namespace
}  // namespace norvane_diagnostics::runtime
