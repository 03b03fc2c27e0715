#include "norvane/desktop/lifecycle/task_pool.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <latch>
#include <memory>

namespace norvane_desktop::lifecycle {
namespace {

using namespace std::chrono_literals;

// Waits, within a generous bound, for a condition another thread brings about.
template <class Condition>
bool eventually(Condition condition, std::chrono::milliseconds bound = 10s) {
  const auto until = std::chrono::steady_clock::now() + bound;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

TEST(TaskPool, AQuickTaskRunsWhileEveryRestingThreadWaits) {
  TaskPool pool({.resting = 2, .ceiling = 64});
  std::latch release(1);
  std::atomic<int> waiting = 0;
  for (int task = 0; task < 6; ++task) {
    pool.post([&] {
      ++waiting;
      release.wait();
    });
  }
  std::promise<void> quick;
  pool.post([&] { quick.set_value(); });
  EXPECT_EQ(quick.get_future().wait_for(10s), std::future_status::ready);
  EXPECT_TRUE(eventually([&] { return waiting == 6; }));
  EXPECT_EQ(pool.threads(), 7u);
  release.count_down();
  pool.join();
}

TEST(TaskPool, PastTheCeilingTasksWaitForAThread) {
  TaskPool pool({.resting = 1, .ceiling = 2});
  std::latch release(1);
  std::atomic<int> started = 0;
  std::vector<int> late_order;
  std::mutex order_mutex;
  for (int task = 0; task < 2; ++task) {
    pool.post([&] {
      ++started;
      release.wait();
    });
  }
  for (int task = 0; task < 3; ++task) {
    pool.post([&, task] {
      std::lock_guard lock(order_mutex);
      late_order.push_back(task);
    });
  }
  // Not an assertion: the tasks wait on the latch, which must be let go before the test's end takes it away.
  EXPECT_TRUE(eventually([&] { return started == 2; }));
  EXPECT_EQ(pool.threads(), 2u);
  EXPECT_EQ(pool.queued(), 3u);
  release.count_down();
  pool.join();
  EXPECT_EQ(late_order.size(), 3u);
  EXPECT_EQ(pool.queued(), 0u);
}

TEST(TaskPool, IdleThreadsAboveTheRestingCountEnd) {
  TaskPool pool({.resting = 2, .ceiling = 16, .idle_retirement = 50ms});
  std::latch release(1);
  for (int task = 0; task < 8; ++task) pool.post([&] { release.wait(); });
  EXPECT_TRUE(eventually([&] { return pool.threads() == 8; }));
  release.count_down();
  EXPECT_TRUE(eventually([&] { return pool.threads() == 2; }));
  // The ones that stay still take work. The task owns its promise: the pool, left last, runs it even after
  // a wait that gave up.
  auto later = std::make_shared<std::promise<void>>();
  pool.post([later] { later->set_value(); });
  EXPECT_EQ(later->get_future().wait_for(30s), std::future_status::ready);
}

TEST(TaskPool, JoinRunsWhatTasksPostAndDropsWhatComesAfter) {
  TaskPool pool({.resting = 1, .ceiling = 4});
  std::atomic<int> ran = 0;
  // A chain: each task posts the next from inside the pool.
  std::function<void(int)> chain = [&](int left) {
    ++ran;
    std::this_thread::sleep_for(1ms);
    if (left > 0) pool.post([&, left] { chain(left - 1); });
  };
  pool.post([&] { chain(20); });
  pool.join();
  EXPECT_EQ(ran, 21);
  EXPECT_EQ(pool.threads(), 0u);
  pool.post([&] { ++ran; });
  pool.join();
  EXPECT_EQ(ran, 21);
}

}  // namespace
}  // namespace norvane_desktop::lifecycle
