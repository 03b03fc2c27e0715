#pragma once

#include <exception>
#include <future>
#include <memory>
#include <optional>
#include <utility>

#include "norvane/desktop/lifecycle/startup.hpp"

namespace norvane_desktop::lifecycle {

// Runs `work` as one task of the blocking pool and waits for its result. None when the task failed: it
// threw, or the pool dropped it without running it (the promise is then broken).
template <class Work>
auto on_blocking_pool(const lifecycle::startup::BlockingRunner& run, Work work)
    -> std::optional<decltype(work())> {
  using T = decltype(work());
  auto promise = std::make_shared<std::promise<T>>();
  std::future<T> future = promise->get_future();
  // Both move into the task: a task the pool drops takes the promise with it, which breaks the future.
  run([promise = std::move(promise), shared_work = std::make_shared<Work>(std::move(work))] {
    try {
      promise->set_value((*shared_work)());
    } catch (...) {
      promise->set_exception(std::current_exception());
    }
  });
  try {
    return future.get();
  } catch (...) {
    return std::nullopt;
  }
}

}  // namespace norvane_desktop::lifecycle
