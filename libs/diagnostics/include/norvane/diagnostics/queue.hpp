#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/diagnostics/level.hpp"

// Finished record lines on their way from any emitting thread to the one writer thread. A producer never
// waits: when the queue is full or closed the line is refused at once and the caller counts the loss.
namespace norvane_diagnostics::queue {

// Bounded twice, so that a stalled writer costs at most about one mebibyte.
inline constexpr std::size_t max_records = 1024;
inline constexpr std::uint64_t max_bytes = 1'048'576;

enum class PushOutcome : std::uint8_t { full, closed, queued };

struct QueuedRecord {
  // The encoded line with its final line feed.
  std::string line;
  // Kept beside the line so that records can be removed by level without decoding them.
  level::DiagnosticLevel level{};
};

class BoundedQueue;

// The producing end, shared by everything that emits.
class QueueSender {
 public:
  explicit QueueSender(std::shared_ptr<BoundedQueue> queue) : queue_(std::move(queue)) {}

  PushOutcome try_push(level::DiagnosticLevel level, std::string line) const;
  // Removes the queued records `level` does not admit; gives how many.
  std::uint64_t discard_below(level::DiagnosticLevel level) const;
  void close() const;

 private:
  std::shared_ptr<BoundedQueue> queue_;
};

// The consuming end, held by the writer thread alone.
class QueueReceiver {
 public:
  explicit QueueReceiver(std::shared_ptr<BoundedQueue> queue) : queue_(std::move(queue)) {}

  // The oldest record; none when none came within one wait of at most `timeout`, or when the queue is
  // closed and empty.
  std::optional<QueuedRecord> pop_timeout(std::chrono::nanoseconds timeout) const;
  // Like pop_timeout, but moves up to `limit` queued records into `out` at once, oldest first; gives how
  // many. Lets the writer put many lines into one write.
  std::size_t pop_batch_timeout(std::chrono::nanoseconds timeout, std::size_t limit,
                                std::vector<QueuedRecord>& out) const;
  // Puts a record of the writer's own behind every record queued so far, past the bounds and after the
  // close, so that it is written after them and before anything emitted later.
  void push_own(QueuedRecord record) const;
  // Every queued line, oldest first.
  std::vector<std::string> drain() const;
  bool is_closed() const;

 private:
  std::shared_ptr<BoundedQueue> queue_;
};

std::pair<QueueSender, QueueReceiver> bounded_queue();

}  // namespace norvane_diagnostics::queue
