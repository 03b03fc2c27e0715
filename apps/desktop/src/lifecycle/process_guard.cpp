/*
 * Sets process-wide state early in a run: core dumps, terminal signals, the runtime folder
 * variable and the open file limit. hold_terminal_signals blocks SIGINT and SIGQUIT, and
 * watch_held_signal turns a blocked signal into a callback on the GLib main loop, so the hold must
 * come first.
 */
#include "norvane/desktop/lifecycle/process_guard.hpp"

#include <glib-unix.h>
#include <pthread.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdlib>

namespace norvane_desktop::lifecycle::process_guard {

bool keep_out_of_core_dumps(std::optional<std::string_view> allow) {
  // The opt-out also returns true, so true does not prove that dumps are off.
  if (allow == "1") return true;
  return ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0) == 0;
}

// New threads inherit the mask of the thread that starts them, so this must run before other
// threads exist.
void hold_terminal_signals() {
  sigset_t held;
  sigemptyset(&held);
  sigaddset(&held, SIGINT);
  sigaddset(&held, SIGQUIT);
  ::pthread_sigmask(SIG_BLOCK, &held, nullptr);
}

void ignore_relative_runtime_folder() {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  // An empty value does not start with a slash either, and is removed as well.
  if (runtime != nullptr && runtime[0] != '/') ::unsetenv("XDG_RUNTIME_DIR");
}

bool raise_open_file_limit() {
  struct rlimit limit {};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  if (limit.rlim_cur == limit.rlim_max) return true;
  limit.rlim_cur = limit.rlim_max;
  return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

guint watch_held_signal(int signal_number, std::function<void()> on_signal) {
  sigset_t current;
  // An unblocked signal would take its usual action instead of waiting for the signalfd, so it is
  // refused with 0, which is no valid GLib source id.
  if (::pthread_sigmask(SIG_BLOCK, nullptr, &current) != 0 || sigismember(&current, signal_number) != 1) return 0;
  sigset_t watched;
  sigemptyset(&watched);
  sigaddset(&watched, signal_number);
  const int descriptor = ::signalfd(-1, &watched, SFD_NONBLOCK | SFD_CLOEXEC);
  if (descriptor < 0) return 0;
  struct Watch {
    int descriptor;
    std::function<void()> on_signal;
  };
  return g_unix_fd_add_full(
      G_PRIORITY_DEFAULT, descriptor, G_IO_IN,
      [](gint fd, GIOCondition, gpointer data) -> gboolean {
        signalfd_siginfo received{};
        // The descriptor is read until empty, so several arrivals can end in one callback.
        bool arrived = false;
        while (::read(fd, &received, sizeof received) == static_cast<ssize_t>(sizeof received)) arrived = true;
        if (arrived) static_cast<Watch*>(data)->on_signal();
        return G_SOURCE_CONTINUE;
      },
      new Watch{descriptor, std::move(on_signal)},
      [](gpointer data) {
        auto* watch = static_cast<Watch*>(data);
        ::close(watch->descriptor);
        delete watch;
      });
}

}  // namespace norvane_desktop::lifecycle::process_guard
