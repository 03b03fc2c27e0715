/*
 * Checks a bounded queue of log lines through the two halves that one bounded_queue call returns:
 * a sender that pushes, discards by level and closes, and a receiver that pops, drains and waits.
 * Both halves work on the same queue, so what is done through one is read back through the other.
 * Waits that should end early are given an hour, so a missed wake-up shows up as a hang instead of
 * passing by timeout.
 */
#include "norvane/diagnostics/queue.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace norvane_diagnostics::queue {
namespace {

using level::DiagnosticLevel;
using namespace std::chrono_literals;

TEST(BoundedQueueTest, RecordLimitComesFirst) {
  auto [sender, receiver] = bounded_queue();
  for (std::size_t i = 0; i < max_records; ++i) ASSERT_EQ(sender.try_push(DiagnosticLevel::info, "x\n"), PushOutcome::queued);
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, "x\n"), PushOutcome::full);
}

TEST(BoundedQueueTest, ByteLimitIsInclusive) {
  auto [sender, receiver] = bounded_queue();
  // 1,048,000 + 577 is 1,048,577, one byte over the limit, and that refused push must not be
  // counted. 1,048,000 + 576 is exactly 1,048,576, which still fits; one byte more does not.
  ASSERT_EQ(sender.try_push(DiagnosticLevel::info, std::string(1'048'000, 'a')), PushOutcome::queued);
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, std::string(577, 'b')), PushOutcome::full);
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, std::string(576, 'c')), PushOutcome::queued);
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, "d"), PushOutcome::full);
  // Draining frees every byte at once.
  EXPECT_EQ(receiver.drain().size(), 2u);
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, std::string(max_bytes, 'e')), PushOutcome::queued);
}

TEST(BoundedQueueTest, ClosedAnswersBeforeFullAndStillHandsOutRecords) {
  auto [sender, receiver] = bounded_queue();
  // The queue is full as well as closed when "late" arrives, so the answer shows which check wins.
  for (std::size_t i = 0; i < max_records; ++i) sender.try_push(DiagnosticLevel::info, std::to_string(i));
  sender.close();
  sender.close();
  EXPECT_EQ(sender.try_push(DiagnosticLevel::error, "late"), PushOutcome::closed);
  EXPECT_TRUE(receiver.is_closed());
  EXPECT_EQ(receiver.pop_timeout(1h)->line, "0");
  EXPECT_EQ(receiver.pop_timeout(1h)->line, "1");
  receiver.drain();
  // Closed and empty: no wait at all.
  EXPECT_FALSE(receiver.pop_timeout(1h).has_value());
}

TEST(BoundedQueueTest, CloseWakesAWaitingReader) {
  auto [sender, receiver] = bounded_queue();
  std::thread closer([&sender] {
    std::this_thread::sleep_for(5ms);
    sender.close();
  });
  EXPECT_FALSE(receiver.pop_timeout(1h).has_value());
  closer.join();
}

TEST(BoundedQueueTest, EmptyOpenQueueWaitsForTheTimeout) {
  auto [sender, receiver] = bounded_queue();
  EXPECT_FALSE(receiver.pop_timeout(2ms).has_value());
}

TEST(BoundedQueueTest, DiscardBelowKeepsAdmittedRecordsInOrder) {
  auto [sender, receiver] = bounded_queue();
  EXPECT_EQ(sender.discard_below(DiagnosticLevel::error), 0u);
  sender.try_push(DiagnosticLevel::debug, std::string(100, 'd'));
  sender.try_push(DiagnosticLevel::info, "info");
  sender.try_push(DiagnosticLevel::debug, std::string(200, 'd'));
  sender.try_push(DiagnosticLevel::error, "error");
  EXPECT_EQ(sender.discard_below(DiagnosticLevel::debug), 0u);
  EXPECT_EQ(sender.discard_below(DiagnosticLevel::info), 2u);
  EXPECT_EQ(receiver.drain(), (std::vector<std::string>{"info", "error"}));
  // The removed lines' bytes were given back: the whole budget is free again.
  EXPECT_EQ(sender.try_push(DiagnosticLevel::info, std::string(max_bytes, 'f')), PushOutcome::queued);
}

TEST(BoundedQueueTest, BatchPopTakesQueuedRecordsOldestFirst) {
  auto [sender, receiver] = bounded_queue();
  for (int i = 0; i < 5; ++i) sender.try_push(DiagnosticLevel::info, std::to_string(i));
  std::vector<QueuedRecord> out;
  EXPECT_EQ(receiver.pop_batch_timeout(1h, 3, out), 3u);
  // Two records are left for a request of three: the call returns them at once and appends to out,
  // which still holds the first three.
  EXPECT_EQ(receiver.pop_batch_timeout(1h, 3, out), 2u);
  ASSERT_EQ(out.size(), 5u);
  EXPECT_EQ(out.front().line, "0");
  EXPECT_EQ(out.back().line, "4");
}

}  // namespace
}  // namespace norvane_diagnostics::queue
