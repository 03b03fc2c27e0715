#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>
#include <vector>

// Threads for the page's commands and for blocking host work. A command may wait a long time (for the
// daemon, for the user's answer in the page, for a worker), so a task never queues behind busy threads
// while the pool may still grow: it starts another thread, up to its ceiling. Threads above the resting
// count that stay idle for a while end again. Only past the ceiling do tasks wait for a thread.
namespace norvane_desktop::lifecycle {

struct TaskPoolLimits {
  // Threads kept even when idle.
  std::size_t resting = 4;
  // The most threads at once; later tasks wait in arrival order.
  std::size_t ceiling = 64;
  // How long a thread above the resting count waits for work before it ends.
  std::chrono::milliseconds idle_retirement{std::chrono::seconds(10)};
};

class TaskPool {
 public:
  explicit TaskPool(TaskPoolLimits limits = {});
  // Joins, as `join` does.
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  // Runs `task` on a pool thread. A task posted once the pool has been joined is dropped.
  void post(std::function<void()> task);

  // Waits until every task has run, those posted by running tasks included, and every thread has ended.
  void join();

  // What the pool holds now: threads alive, and tasks waiting for a thread.
  std::size_t threads() const;
  std::size_t queued() const;

 private:
  void work(std::list<std::thread>::iterator self);
  // Joins the threads that ended on their own. Called with the lock held; they take no lock once ended.
  void reap_ended();

  const TaskPoolLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable work_ready_;
  std::condition_variable all_done_;
  std::deque<std::function<void()>> tasks_;
  std::list<std::thread> threads_;
  std::vector<std::thread> ended_;
  std::size_t idle_ = 0;
  std::size_t running_ = 0;
  bool joining_ = false;
  bool joined_ = false;
};

}  // namespace norvane_desktop::lifecycle
