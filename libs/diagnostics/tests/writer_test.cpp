#include "norvane/diagnostics/writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>

#include "runtime_test_support.hpp"

namespace norvane_diagnostics::writer {
namespace {

using namespace std::chrono_literals;
using error::SubsystemReason;
using testing::read_file;
using testing::write_file;
namespace count = shared::writer_count;

constexpr std::uint64_t day_ms = 86'400'000;
constexpr std::uint64_t now_ms = 1'700'000'000'000;

std::string record_line(std::uint64_t timestamp_ms) {
  record::DiagnosticRecordV1 record;
  record.timestamp_ms = timestamp_ms;
  record.event = event::system::LevelApplied{};
  return *record::encode_jsonl(record);
}

// A disk with room for `free_bytes` more: a write that does not fit puts what fits and fails as a full
// disk does.
struct FillingDisk {
  std::shared_ptr<std::uint64_t> free_bytes = std::make_shared<std::uint64_t>(0);
  norvane_platform::files::Result<void> operator()(VerifiedFile& file, std::string_view bytes) const {
    if (bytes.size() <= *free_bytes) {
      *free_bytes -= bytes.size();
      return file.append(bytes);
    }
    auto part = file.append(bytes.substr(0, *free_bytes));
    *free_bytes = 0;
    if (!part) return part;
    return std::unexpected(FileSafetyError::from_errno(ENOSPC));
  }
};

class WriterTest : public ::testing::Test {
 protected:
  WriterSetup setup() {
    auto directory = PrivateDir::open_directory(scratch.path(), false);
    EXPECT_TRUE(directory.has_value());
    clock::Timing timing;
    timing.queue_wait = 1ms;
    return WriterSetup{std::make_shared<const PrivateDir>(std::move(*directory)), queue.second, shared,
                       std::nullopt, clock, timing, {}, {}};
  }
  // A setup whose writer writes to `disk`, and its record context.
  WriterSetup setup_on(const FillingDisk& disk, const context::RecordContext& context) {
    auto configured = setup();
    configured.append_for_testing = disk;
    configured.record_context = context;
    return configured;
  }
  context::RecordContext own_context() const {
    return {clock->monotonic(), shared, {}, std::nullopt, level::Component::desktop, clock};
  }
  std::filesystem::path file(const std::string& name) const { return scratch.path() / name; }

  testing::TemporaryDirectory scratch;
  std::shared_ptr<clock::ManualClock> clock =
      std::make_shared<clock::ManualClock>(clock::Wall(std::chrono::milliseconds(now_ms)));
  std::shared_ptr<shared::Shared> shared = std::make_shared<shared::Shared>();
  std::pair<queue::QueueSender, queue::QueueReceiver> queue = queue::bounded_queue();
};

TEST_F(WriterTest, OpeningShiftsEveryRotatedFile) {
  write_file(file("current.jsonl"), "c\n");
  for (int number = 1; number <= 4; ++number) write_file(file(rotated_name(number)), std::to_string(number) + "\n");
  Writer writer(setup());
  ASSERT_TRUE(writer.open_initial_current().has_value());
  EXPECT_EQ(read_file(file("current.jsonl")), "");
  EXPECT_EQ(read_file(file("previous-1.jsonl")), "c\n");
  EXPECT_EQ(read_file(file("previous-2.jsonl")), "1\n");
  EXPECT_EQ(read_file(file("previous-3.jsonl")), "2\n");
  EXPECT_EQ(read_file(file("previous-4.jsonl")), "3\n");
  EXPECT_FALSE(std::filesystem::exists(file("previous-5.jsonl")));
  EXPECT_EQ(shared->writer_counters.get(count::rotated), 1u);
}

TEST_F(WriterTest, RotatesOnlyPastFourMebibytes) {
  Writer writer(setup());
  ASSERT_TRUE(writer.open_initial_current().has_value());
  std::string line(1'048'575, 'x');
  line.push_back('\n');
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(writer.append(line));
  EXPECT_EQ(writer.current_length(), rotation_bytes);
  EXPECT_FALSE(std::filesystem::exists(file("previous-1.jsonl")));
  ASSERT_TRUE(writer.append("y\n"));
  EXPECT_EQ(std::filesystem::file_size(file("previous-1.jsonl")), rotation_bytes);
  EXPECT_EQ(read_file(file("current.jsonl")), "y\n");
  EXPECT_EQ(shared->writer_counters.get(count::bytes_written), rotation_bytes + 2);
  // Each mebibyte line passes 64 KiB of unsynced bytes and is flushed; the short last one is not.
  EXPECT_EQ(shared->writer_counters.get(count::flushes), 4u);
}

TEST_F(WriterTest, RetentionDeletesFilesWhoseLastRecordIsOlderThanSevenDays) {
  struct Case {
    std::string name;
    std::string text;
    bool kept;
  };
  const std::vector<Case> cases = {
      {"previous-1.jsonl", record_line(now_ms - 9 * day_ms) + record_line(now_ms - 7 * day_ms), true},
      {"previous-2.jsonl", record_line(now_ms - 7 * day_ms - 1), false},
      {"previous-3.jsonl", record_line(now_ms + day_ms), true},
      {"previous-4.jsonl", record_line(now_ms - 9 * day_ms) + "not a record\n", true},
  };
  write_file(file("current.jsonl"), record_line(now_ms));
  for (const auto& entry : cases) write_file(file(entry.name), entry.text);
  Writer writer(setup());
  ASSERT_TRUE(writer.open_initial_current().has_value());
  // Shifted by one on the way: each case now lies one number higher, and the fourth was the oldest.
  EXPECT_TRUE(std::filesystem::exists(file("previous-2.jsonl")));
  EXPECT_FALSE(std::filesystem::exists(file("previous-3.jsonl")));
  EXPECT_TRUE(std::filesystem::exists(file("previous-4.jsonl")));
  EXPECT_EQ(read_file(file("previous-4.jsonl")), record_line(now_ms + day_ms));
  EXPECT_EQ(shared->writer_health.snapshot(), std::nullopt);
}

TEST(LastRecordTimestampTest, ReadsOnlyAWholeValidLastLine) {
  std::string line = record_line(42);
  EXPECT_EQ(last_record_timestamp(line), 42u);
  EXPECT_EQ(last_record_timestamp("garbage\n" + line), 42u);
  EXPECT_EQ(last_record_timestamp(line.substr(0, line.size() - 1) + "\r\n"), 42u);
  EXPECT_EQ(last_record_timestamp(line + line.substr(0, 20)), std::nullopt);
  EXPECT_EQ(last_record_timestamp("\x80" + line), std::nullopt);
  EXPECT_EQ(last_record_timestamp(""), std::nullopt);
}

TEST_F(WriterTest, DegradedWriterKeepsRecordsAndReopensFiveSecondsApart) {
  Writer writer(setup());
  ASSERT_TRUE(writer.open_initial_current().has_value());
  std::filesystem::remove(file("current.jsonl"));
  std::filesystem::create_directory(file("current.jsonl"));
  queue.first.try_push(level::DiagnosticLevel::info, "one\n");
  writer.turn();  // the lost file is noticed on the write
  EXPECT_FALSE(writer.has_current());
  EXPECT_EQ(shared->writer_counters.get(count::write_failures), 1u);

  writer.turn();  // no reopen tried yet: at once, and it fails on the directory in the way
  EXPECT_EQ(shared->writer_counters.get(count::write_failures), 2u);
  EXPECT_EQ(shared->writer_health.snapshot(), SubsystemReason::path_unsafe);
  std::filesystem::remove(file("current.jsonl"));
  queue.first.try_push(level::DiagnosticLevel::info, "two\n");
  for (int i = 0; i < 99; ++i) writer.turn();  // 99 sleeps of 50 ms: not yet 5 s
  EXPECT_FALSE(writer.has_current());
  writer.turn();
  writer.turn();
  ASSERT_TRUE(writer.has_current());
  EXPECT_EQ(shared->writer_health.snapshot(), std::nullopt);
  writer.turn();  // the line whose write failed
  writer.turn();
  EXPECT_EQ(read_file(file("current.jsonl")), "one\ntwo\n");
}

TEST_F(WriterTest, FullDiskKeepsTheHistoryAndLeavesOnlyWholeRecords) {
  const std::string old_record = record_line(now_ms - 1000);
  for (int number = 1; number <= 4; ++number) write_file(file(rotated_name(number)), std::to_string(number) + "\n");
  write_file(file("current.jsonl"), old_record);
  FillingDisk disk;
  Writer writer(setup_on(disk, own_context()));
  // The start, before the disk filled, rotates as always.
  ASSERT_TRUE(writer.open_initial_current().has_value());
  const std::string line = record_line(now_ms);
  *disk.free_bytes = line.size() + line.size() / 2;
  for (int i = 0; i < 3; ++i) queue.first.try_push(level::DiagnosticLevel::info, line);
  writer.turn();
  EXPECT_FALSE(writer.has_current());
  // Twenty reopens while the disk stays full.
  for (int i = 0; i < 20 * 101; ++i) writer.turn();
  EXPECT_GE(shared->writer_counters.get(count::write_failures), 20u);
  EXPECT_EQ(read_file(file("current.jsonl")), "");
  EXPECT_EQ(read_file(file("previous-1.jsonl")), old_record);
  for (int number = 2; number <= 4; ++number) {
    EXPECT_EQ(read_file(file(rotated_name(number))), std::to_string(number - 1) + "\n");
  }
  EXPECT_EQ(shared->writer_counters.get(count::rotated), 1u);

  // The emitter counts what the full queue refused meanwhile; space comes back.
  shared->emit_counters.add(shared::emit_count::dropped, 7);
  *disk.free_bytes = 1 << 20;
  for (int i = 0; i < 110 && !writer.has_current(); ++i) writer.turn();
  ASSERT_TRUE(writer.has_current());
  for (int i = 0; i < 3; ++i) writer.turn();
  const auto lines = testing::lines_of(read_file(file("current.jsonl")));
  ASSERT_EQ(lines.size(), 4u);
  for (std::size_t index = 0; index < 3; ++index) EXPECT_EQ(lines[index] + "\n", line);
  auto summary = record::decode_jsonl(lines[3]);
  ASSERT_TRUE(summary.has_value());
  const auto* dropped = std::get_if<event::system::DroppedSummary>(&summary->event);
  ASSERT_NE(dropped, nullptr);
  EXPECT_EQ(dropped->dropped_events, 7u);
  EXPECT_EQ(shared->writer_counters.get(count::rotated), 1u);
}

// The records held through a full disk (more than one batch, up to a full queue) reach the file in the order
// of their sequence numbers; the summary of what the queue refused meanwhile follows them, with the running
// totals and the same window as every other summary, and what is emitted later follows the summary.
TEST_F(WriterTest, TheSummaryAfterAFullDiskFollowsTheRecordsHeldThroughIt) {
  FillingDisk disk;
  const auto context = own_context();
  Writer writer(setup_on(disk, context));
  ASSERT_TRUE(writer.open_initial_current().has_value());
  const auto emit = [&] {
    auto line = record::encode_jsonl(
        context::fill_record(context, 0, event::system::LevelApplied{}, std::nullopt, std::nullopt));
    if (queue.first.try_push(level::DiagnosticLevel::info, *line) != queue::PushOutcome::queued) {
      shared->emit_counters.add(shared::emit_count::dropped);
    }
  };
  shared->emit_counters.add(shared::emit_count::rejected, 2);
  emit();
  writer.turn();
  ASSERT_FALSE(writer.has_current());
  for (std::size_t i = 0; i < queue::max_records + 6; ++i) emit();
  ASSERT_EQ(shared->emit_counters.get(shared::emit_count::dropped), 6u);

  *disk.free_bytes = std::uint64_t{64} << 20;
  for (int i = 0; i < 110 && !writer.has_current(); ++i) writer.turn();
  ASSERT_TRUE(writer.has_current());
  for (int i = 0; i < 3; ++i) writer.turn();
  emit();
  for (int i = 0; i < 10; ++i) writer.turn();

  const auto lines = testing::lines_of(read_file(file("current.jsonl")));
  ASSERT_EQ(lines.size(), 1 + queue::max_records + 1 + 1);
  std::vector<std::uint64_t> sequences;
  std::vector<std::size_t> summaries;
  for (std::size_t index = 0; index < lines.size(); ++index) {
    auto record = record::decode_jsonl(lines[index]);
    ASSERT_TRUE(record.has_value()) << index;
    sequences.push_back(record->sequence);
    if (const auto* summary = std::get_if<event::system::DroppedSummary>(&record->event)) {
      summaries.push_back(index);
      EXPECT_EQ(*summary, (event::system::DroppedSummary{6, 2, 5000}));
    }
  }
  EXPECT_TRUE(std::is_sorted(sequences.begin(), sequences.end()));
  EXPECT_EQ(std::adjacent_find(sequences.begin(), sequences.end()), sequences.end());
  EXPECT_EQ(summaries, (std::vector<std::size_t>{lines.size() - 2}));
}

// A shutdown before the program runs its next image hands over what a full disk did not take, nothing of it
// counted lost: every record held, then the summary of what the queue refused meanwhile and the writer's own
// account. The next image's writer writes them first, ahead of its own records, leaving out what does not
// read as a record.
TEST_F(WriterTest, ARestartOnAFullDiskHandsTheHeldRecordsToTheNextImage) {
  FillingDisk disk;
  const auto context = own_context();
  Writer writer(setup_on(disk, context));
  ASSERT_TRUE(writer.open_initial_current().has_value());
  const auto line_of = [](const context::RecordContext& of) {
    return *record::encode_jsonl(context::fill_record(of, 0, event::system::LevelApplied{}, std::nullopt, std::nullopt));
  };
  std::vector<std::string> held;
  for (int i = 0; i < 5; ++i) {
    held.push_back(line_of(context));
    queue.first.try_push(level::DiagnosticLevel::info, held.back());
  }
  writer.turn();
  ASSERT_FALSE(writer.has_current());
  shared->emit_counters.add(shared::emit_count::dropped, 3);
  shared->hand_over.request();
  queue.first.close();
  writer.finish();
  EXPECT_EQ(shared->writer_counters.get(count::lost_at_shutdown), 0u);
  const std::string handed = shared->hand_over.take();
  const auto lines = testing::lines_of(handed);
  ASSERT_EQ(lines.size(), held.size() + 2);
  for (std::size_t index = 0; index < held.size(); ++index) EXPECT_EQ(lines[index] + "\n", held[index]);
  const auto summary = record::decode_jsonl(lines[held.size()]);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(summary->event, event::DiagnosticEvent(event::system::DroppedSummary{3, 0, 5000}));
  const auto stats = record::decode_jsonl(lines[held.size() + 1]);
  ASSERT_TRUE(stats.has_value());
  const auto* account = std::get_if<event::system::WriterStats>(&stats->event);
  ASSERT_NE(account, nullptr);
  EXPECT_GE(account->write_failures, 1u);
  EXPECT_EQ(account->lost_at_shutdown, 0u);

  // The next image, on a disk with room again.
  shared = std::make_shared<shared::Shared>();
  queue = queue::bounded_queue();
  auto next_setup = setup();
  next_setup.record_context = own_context();
  next_setup.inherited = "not a record\n" + handed + "{\"cut\":";
  const std::string own = line_of(*next_setup.record_context);
  Writer next(std::move(next_setup));
  next.take_inherited();
  ASSERT_TRUE(next.open_initial_current().has_value());
  queue.first.try_push(level::DiagnosticLevel::info, own);
  for (int i = 0; i < 4; ++i) next.turn();
  EXPECT_EQ(read_file(file("current.jsonl")), handed + own);
}

// What is handed over is bounded, so that a disk that stays full through restart after restart hands on no
// more than one image holds: the oldest records go on, the rest count as lost at shutdown, and the account
// that says so goes on past the bound.
TEST_F(WriterTest, WhatARestartHandsOverIsBounded) {
  FillingDisk disk;
  const auto context = own_context();
  auto configured = setup_on(disk, context);
  const std::string line =
      *record::encode_jsonl(context::fill_record(context, 0, event::system::LevelApplied{}, std::nullopt, std::nullopt));
  const std::size_t inherited = shared::hand_over_max_bytes / line.size() + 10;
  for (std::size_t i = 0; i < inherited; ++i) configured.inherited += line;
  Writer writer(std::move(configured));
  writer.take_inherited();
  ASSERT_TRUE(writer.open_initial_current().has_value());
  for (int i = 0; i < 20; ++i) queue.first.try_push(level::DiagnosticLevel::info, line);
  writer.turn();
  ASSERT_FALSE(writer.has_current());
  shared->hand_over.request();
  queue.first.close();
  writer.finish();
  const std::string handed = shared->hand_over.take();
  const auto lines = testing::lines_of(handed);
  const std::size_t kept = shared::hand_over_max_bytes / line.size();
  ASSERT_EQ(lines.size(), kept + 1);
  EXPECT_EQ(shared->writer_counters.get(count::lost_at_shutdown), inherited + 20 - kept);
  const auto stats = record::decode_jsonl(lines.back());
  ASSERT_TRUE(stats.has_value());
  const auto* account = std::get_if<event::system::WriterStats>(&stats->event);
  ASSERT_NE(account, nullptr);
  EXPECT_EQ(account->lost_at_shutdown, inherited + 20 - kept);
}

TEST_F(WriterTest, ReopeningWritesOnAfterTheLastWholeRecord) {
  // A write cut short by a process that ended mid-write, or a cut back that failed.
  write_file(file("current.jsonl"), "a\nb\npart");
  Writer writer(setup());
  ASSERT_TRUE(writer.reopen_current().has_value());
  ASSERT_TRUE(writer.append("c\n"));
  EXPECT_EQ(read_file(file("current.jsonl")), "a\nb\nc\n");
  EXPECT_FALSE(std::filesystem::exists(file("previous-1.jsonl")));
}

TEST_F(WriterTest, AnEmptyCurrentFileIsNotRotated) {
  for (int number = 1; number <= 4; ++number) write_file(file(rotated_name(number)), std::to_string(number) + "\n");
  write_file(file("current.jsonl"), "");
  Writer writer(setup());
  ASSERT_TRUE(writer.open_initial_current().has_value());
  for (int number = 1; number <= 4; ++number) {
    EXPECT_EQ(read_file(file(rotated_name(number))), std::to_string(number) + "\n");
  }
  EXPECT_EQ(shared->writer_counters.get(count::rotated), 0u);
  ASSERT_TRUE(writer.append("a\n"));
  EXPECT_EQ(read_file(file("current.jsonl")), "a\n");
}

TEST_F(WriterTest, ShutdownWritesQueuedRecordsWithoutStats) {
  auto configured = setup();
  configured.record_context = context::RecordContext{clock->monotonic(), shared, {}, std::nullopt,
                                                     level::Component::desktop, clock};
  Writer writer(std::move(configured));
  ASSERT_TRUE(writer.open_initial_current().has_value());
  for (const char* line : {"a\n", "b\n", "c\n"}) queue.first.try_push(level::DiagnosticLevel::info, line);
  queue.first.close();
  writer.finish();
  EXPECT_EQ(read_file(file("current.jsonl")), "a\nb\nc\n");
  EXPECT_EQ(shared->writer_counters.get(count::lost_at_shutdown), 0u);
  EXPECT_EQ(shared->writer_health.snapshot(), std::nullopt);
}

TEST_F(WriterTest, ShutdownWithoutAFileCountsLossesAndWritesStatsWhenItCan) {
  Writer lost(setup());
  for (const char* line : {"a\n", "b\n", "c\n"}) queue.first.try_push(level::DiagnosticLevel::info, line);
  queue.first.close();
  lost.finish();
  EXPECT_EQ(shared->writer_counters.get(count::lost_at_shutdown), 3u);
  EXPECT_EQ(shared->writer_health.snapshot(), SubsystemReason::writer_write_failed);

  // A writer that failed once and recovered ends its file with its counters.
  auto fresh = std::make_shared<shared::Shared>();
  shared = fresh;
  queue = queue::bounded_queue();
  auto configured = setup();
  configured.record_context = context::RecordContext{clock->monotonic(), fresh, {}, std::nullopt,
                                                     level::Component::desktop, clock};
  Writer writer(std::move(configured));
  ASSERT_TRUE(writer.open_initial_current().has_value());
  EXPECT_FALSE(writer.append(std::string(max_line_bytes + 1, 'x')));
  ASSERT_TRUE(writer.open_initial_current().has_value());
  queue.first.close();
  writer.finish();
  auto lines = testing::lines_of(read_file(file("current.jsonl")));
  ASSERT_EQ(lines.size(), 1u);
  auto stats = record::decode_jsonl(lines[0]);
  ASSERT_TRUE(stats.has_value());
  // The second open found only the empty file the first made: nothing rotated.
  EXPECT_EQ(stats->event, event::DiagnosticEvent(event::system::WriterStats{0, 0, 0, 1, 0}));
}

TEST_F(WriterTest, SecondWriterOnTheRoleDirectoryReportsOwnership) {
  auto first = spawn_writer(setup());
  EXPECT_TRUE(first.owns_role->load());
  auto other_shared = std::make_shared<shared::Shared>();
  auto other_queue = queue::bounded_queue();
  auto configured = setup();
  configured.shared = other_shared;
  configured.receiver = other_queue.second;
  auto second = spawn_writer(std::move(configured));
  EXPECT_FALSE(second.owns_role->load());
  EXPECT_TRUE(second.completion->finished());
  EXPECT_EQ(other_shared->writer_health.snapshot(), SubsystemReason::writer_owned);
  // Its records are still accepted, though nobody writes them.
  EXPECT_EQ(other_queue.first.try_push(level::DiagnosticLevel::info, "kept\n"), queue::PushOutcome::queued);

  queue.first.try_push(level::DiagnosticLevel::info, "written\n");
  queue.first.close();
  ASSERT_TRUE(first.completion->wait(5s));
  EXPECT_EQ(read_file(file("current.jsonl")), "written\n");
}

}  // namespace
}  // namespace norvane_diagnostics::writer
