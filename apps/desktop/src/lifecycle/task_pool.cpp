#include "norvane/desktop/lifecycle/task_pool.hpp"

#include <cassert>
#include <iterator>
#include <system_error>
#include <utility>

namespace norvane_desktop::lifecycle {

TaskPool::TaskPool(TaskPoolLimits limits) : limits_(limits) {
  assert(limits_.ceiling >= 1 && limits_.resting <= limits_.ceiling);
}

TaskPool::~TaskPool() { join(); }

void TaskPool::post(std::function<void()> task) {
  std::lock_guard lock(mutex_);
  if (joined_) return;
  tasks_.push_back(std::move(task));
  reap_ended();
  // Every waiting task must have a thread that will take it: an idle one, or a new one while the pool may
  // grow. Past the ceiling the task waits for the first thread that finishes.
  if (idle_ >= tasks_.size()) {
    work_ready_.notify_one();
    return;
  }
  if (threads_.size() >= limits_.ceiling) return;
  threads_.emplace_back();
  const auto self = std::prev(threads_.end());
  try {
    // The thread takes the lock first thing, so it finds its own entry complete.
    *self = std::thread(&TaskPool::work, this, self);
  } catch (const std::system_error&) {
    // No thread to be had now: the task waits for a running one, or for the next post to try again.
    threads_.erase(self);
  }
}

void TaskPool::join() {
  std::unique_lock lock(mutex_);
  if (joined_) return;
  joining_ = true;
  // What runs may still post more work; the pool is done when nothing runs and nothing waits.
  all_done_.wait(lock, [&] { return tasks_.empty() && running_ == 0; });
  joined_ = true;
  work_ready_.notify_all();
  std::list<std::thread> threads = std::move(threads_);
  std::vector<std::thread> ended = std::move(ended_);
  lock.unlock();
  for (std::thread& thread : threads) thread.join();
  for (std::thread& thread : ended) thread.join();
}

std::size_t TaskPool::threads() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

std::size_t TaskPool::queued() const {
  std::lock_guard lock(mutex_);
  return tasks_.size();
}

void TaskPool::work(std::list<std::thread>::iterator self) {
  std::unique_lock lock(mutex_);
  while (!joined_) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      ++running_;
      lock.unlock();
      task();
      // Whatever the task holds is released before the pool counts it done.
      task = nullptr;
      lock.lock();
      --running_;
      if (joining_ && tasks_.empty() && running_ == 0) all_done_.notify_all();
      continue;
    }
    ++idle_;
    const bool above_resting = threads_.size() > limits_.resting;
    const bool woken = above_resting
                           ? work_ready_.wait_for(lock, limits_.idle_retirement,
                                                  [&] { return joined_ || !tasks_.empty(); })
                           : (work_ready_.wait(lock, [&] { return joined_ || !tasks_.empty(); }), true);
    --idle_;
    if (woken || joined_) continue;
    // Idle for a whole retirement period. The count is checked again: others may have retired meanwhile.
    if (threads_.size() > limits_.resting) {
      ended_.push_back(std::move(*self));
      threads_.erase(self);
      return;
    }
  }
}

void TaskPool::reap_ended() {
  for (std::thread& thread : ended_) thread.join();
  ended_.clear();
}

}  // namespace norvane_desktop::lifecycle
