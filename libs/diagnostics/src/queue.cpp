/*
 * Passes encoded diagnostic lines from many senders to a receiver through one mutex-guarded queue
 * limited by record count and bytes. Senders never wait for room: a push into a full or closed
 * queue is refused at once. Closing stops new pushes but leaves queued records for the receiver to
 * take. The byte total must change together with the records, under the same lock.
 */
#include "norvane/diagnostics/queue.hpp"

#include <condition_variable>
#include <deque>
#include <mutex>

namespace norvane_diagnostics::queue {

class BoundedQueue {
 public:
  std::mutex mutex;
  std::condition_variable wake;
  std::deque<QueuedRecord> records;
  std::uint64_t bytes = 0;
  bool closed = false;

  // Under the mutex.
  QueuedRecord take_front() {
    // The queue must not be empty; callers check first.
    QueuedRecord record = std::move(records.front());
    records.pop_front();
    bytes -= record.line.size();
    return record;
  }
};

PushOutcome QueueSender::try_push(level::DiagnosticLevel level, std::string line) const {
  {
    std::lock_guard lock(queue_->mutex);
    if (queue_->closed) return PushOutcome::closed;
    if (queue_->records.size() >= max_records) return PushOutcome::full;
    // A line that brings the total to exactly max_bytes still fits.
    if (queue_->bytes + line.size() > max_bytes) return PushOutcome::full;
    // The size is added before the line is moved away in the next statement.
    queue_->bytes += line.size();
    queue_->records.push_back(QueuedRecord{std::move(line), level});
  }
  // Notified after unlocking, so the woken receiver does not run straight into a held mutex.
  queue_->wake.notify_one();
  return PushOutcome::queued;
}

std::uint64_t QueueSender::discard_below(level::DiagnosticLevel level) const {
  // Declared before the lock and so destroyed after it: the discarded lines are freed once the
  // mutex is released.
  std::deque<QueuedRecord> removed;
  std::lock_guard lock(queue_->mutex);
  std::deque<QueuedRecord> kept;
  for (auto& record : queue_->records) {
    if (level::admits(level, record.level)) {
      kept.push_back(std::move(record));
      continue;
    }
    // Subtracted before the move, while the line still has its size.
    queue_->bytes -= record.line.size();
    removed.push_back(std::move(record));
  }
  queue_->records = std::move(kept);
  return removed.size();
}

void QueueSender::close() const {
  {
    std::lock_guard lock(queue_->mutex);
    queue_->closed = true;
  }
  queue_->wake.notify_all();
}

std::optional<QueuedRecord> QueueReceiver::pop_timeout(std::chrono::nanoseconds timeout) const {
  std::unique_lock lock(queue_->mutex);
  // Records are looked at before the closed flag, so what was queued before a close is still
  // delivered.
  if (!queue_->records.empty()) return queue_->take_front();
  if (queue_->closed) return std::nullopt;
  // One wait without a loop: an early wakeup can return nullopt before the timeout is over. An
  // empty result therefore does not mean closed; is_closed() tells that.
  queue_->wake.wait_for(lock, timeout);
  if (!queue_->records.empty()) return queue_->take_front();
  return std::nullopt;
}

std::size_t QueueReceiver::pop_batch_timeout(std::chrono::nanoseconds timeout, std::size_t limit,
                                             std::vector<QueuedRecord>& out) const {
  std::unique_lock lock(queue_->mutex);
  if (queue_->records.empty() && !queue_->closed) queue_->wake.wait_for(lock, timeout);
  std::size_t taken = 0;
  // Takes what is there without waiting for a full batch and appends to out without clearing it.
  while (taken < limit && !queue_->records.empty()) {
    out.push_back(queue_->take_front());
    ++taken;
  }
  return taken;
}

// For the receiving side's own records: neither the limits nor the closed flag apply, so it works
// after close() and can take the total past max_bytes. It wakes nobody.
void QueueReceiver::push_own(QueuedRecord record) const {
  std::lock_guard lock(queue_->mutex);
  queue_->bytes += record.line.size();
  queue_->records.push_back(std::move(record));
}

// Empties the queue in order and keeps only the lines, not their levels. It does not close the
// queue.
std::vector<std::string> QueueReceiver::drain() const {
  std::lock_guard lock(queue_->mutex);
  std::vector<std::string> lines;
  lines.reserve(queue_->records.size());
  for (auto& record : queue_->records) lines.push_back(std::move(record.line));
  queue_->records.clear();
  queue_->bytes = 0;
  return lines;
}

bool QueueReceiver::is_closed() const {
  std::lock_guard lock(queue_->mutex);
  return queue_->closed;
}

std::pair<QueueSender, QueueReceiver> bounded_queue() {
  auto queue = std::make_shared<BoundedQueue>();
  return {QueueSender(queue), QueueReceiver(queue)};
}

}  // namespace norvane_diagnostics::queue
