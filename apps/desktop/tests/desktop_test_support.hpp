#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/diagnostics/clock.hpp"
#include "norvane/diagnostics/context.hpp"
#include "norvane/diagnostics/identity.hpp"
#include "norvane/diagnostics/queue.hpp"
#include "norvane/diagnostics/shared.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/platform/remove_tree.hpp"

namespace norvane_desktop::testing {

// A fresh directory under /tmp, removed with everything in it, even while a writer that has not quite
// ended still adds entries.
class TemporaryDirectory {
 public:
  TemporaryDirectory() {
    char pattern[] = "/tmp/norvane-desktop-XXXXXX";
    if (::mkdtemp(pattern) != nullptr) path_ = pattern;
  }
  ~TemporaryDirectory() {
    if (!path_.empty()) norvane_platform::remove_tree_patiently(path_);
  }
  TemporaryDirectory(const TemporaryDirectory&) = delete;
  TemporaryDirectory& operator=(const TemporaryDirectory&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// An emitter whose records stay in a queue for the test to read.
struct CapturedEmitter {
  std::shared_ptr<norvane_diagnostics::context::Emitter> emitter;
  norvane_diagnostics::queue::QueueReceiver receiver;
};

inline CapturedEmitter captured_emitter() {
  namespace diagnostics = norvane_diagnostics;
  auto [sender, receiver] = diagnostics::queue::bounded_queue();
  auto emitter = std::make_shared<diagnostics::context::Emitter>(
      std::move(sender), std::nullopt,
      diagnostics::context::RecordContext{.start = std::chrono::steady_clock::now(),
                                          .shared = std::make_shared<diagnostics::shared::Shared>(),
                                          .boot_id = diagnostics::identity::BootId::random().value(),
                                          .parent_session_id = std::nullopt});
  return {std::move(emitter), std::move(receiver)};
}

// Clears the named environment variables for a test and puts back what they held when it ends.
class ScopedEnvironment {
 public:
  explicit ScopedEnvironment(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      const char* value = ::getenv(name);
      saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
      ::unsetenv(name);
    }
  }
  ~ScopedEnvironment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream stream(path, std::ios::binary);
  std::ostringstream contents;
  contents << stream.rdbuf();
  return contents.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& contents) {
  std::ofstream stream(path, std::ios::binary | std::ios::trunc);
  stream << contents;
}

// A Unix socket bound at `path`; listening when `listening`, else closed again at once, which leaves the
// entry behind with nobody to accept (connections are refused). Returns the open descriptor or -1.
inline int bind_socket(const std::filesystem::path& path, bool listening) {
  int socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, path.c_str(), path.native().size() + 1);
  if (::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  if (!listening) {
    ::close(socket);
    return -1;
  }
  ::listen(socket, 4);
  return socket;
}

// Time that passes only when code under test sleeps on it; actions scheduled at an instant run as soon as
// a sleep reaches it, so a test can script what a peer does while a reader waits. Nothing really sleeps.
class ScriptedClock final : public norvane_diagnostics::clock::Clock {
 public:
  void at(std::chrono::nanoseconds when, std::function<void()> action) {
    actions_.push_back({when, std::move(action), false});
  }
  norvane_diagnostics::clock::Monotonic monotonic() const override {
    return norvane_diagnostics::clock::Monotonic(now_);
  }
  norvane_diagnostics::clock::Wall wall() const override { return norvane_diagnostics::clock::Wall(now_); }
  // Long waits need not be walked in 5 ms steps: with a stride, every sleep lasts at least that long.
  void set_stride(std::chrono::nanoseconds stride) { stride_ = stride; }
  void sleep(std::chrono::nanoseconds duration) const override {
    now_ += std::max(duration, stride_);
    ++sleeps_;
    for (Action& action : actions_) {
      if (!action.done && action.when <= now_) {
        action.done = true;
        action.run();
      }
    }
  }
  std::chrono::nanoseconds now() const { return now_; }
  int sleeps() const { return sleeps_; }

 private:
  struct Action {
    std::chrono::nanoseconds when;
    std::function<void()> run;
    bool done;
  };
  mutable std::chrono::nanoseconds now_{std::chrono::seconds(1000)};
  std::chrono::nanoseconds stride_{0};
  mutable int sleeps_ = 0;
  mutable std::vector<Action> actions_;
};

#ifdef NORVANE_STANDIN_PATH
// The stand-in daemon built beside the tests.
inline const std::filesystem::path standin = NORVANE_STANDIN_PATH;
#endif

#ifdef NORVANE_STANDIN_FIXTURES
// What the stand-in answers an operation with by default: its reply data file, as compact JSON.
inline std::string fixture_data(std::string_view operation) {
  return norvane_domain::json::to_compact(
      norvane_domain::json::parse(read_file(std::filesystem::path(NORVANE_STANDIN_FIXTURES) /
                                            (std::string(operation) + ".json")))
          .value());
}
#endif

}  // namespace norvane_desktop::testing
