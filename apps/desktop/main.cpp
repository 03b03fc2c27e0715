#include <gtk/gtk.h>
#include <pthread.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>

#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/lifecycle/launch_presentation.hpp"
#include "norvane/desktop/bridge/permissions.hpp"
#include "norvane/desktop/lifecycle/process_guard.hpp"
#include "norvane/desktop/lifecycle/render_node.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/lifecycle/restart.hpp"
#include "norvane/desktop/run.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/desktop/updates/helper.hpp"

extern char** environ;

namespace {

constexpr int status_fatal = 101;

// The constants the shell is built from are checked once, on a thread of their own with a large stack,
// before anything else runs (every command and the three plugin commands hold one permission key); a failure
// there is a programming error and ends the process with 101.
void* check_context(void* result) {
  const bool valid = norvane_desktop::bridge::parse_version(norvane_desktop::bridge::version_text).has_value() &&
                     norvane_desktop::bridge::glob_matches("main", norvane_desktop::bridge::main_window_label) &&
                     norvane_desktop::bridge::permission_keys().size() == norvane_desktop::bridge::command_count + 3;
  *static_cast<bool*>(result) = valid;
  return nullptr;
}

int build_context() {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 8 * 1024 * 1024);
  pthread_t thread{};
  bool valid = false;
  const int created = pthread_create(&thread, &attributes, &check_context, &valid);
  pthread_attr_destroy(&attributes);
  if (created != 0) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return status_fatal;
  }
  pthread_setname_np(thread, "app-context");
  pthread_join(thread, nullptr);
  if (!valid) {
    std::fputs("norvane-desktop: the generated application context failed during creation\n", stderr);
    return status_fatal;
  }
  return 0;
}

// The terminal's signals are held before any library is initialised: a library's constructor may start a
// thread (the JavaScript engine does), which would otherwise take a Ctrl-C with the signal's default action
// and end the desktop where it stands. The executable's pre-initialisers run before those of every library;
// main then takes the signals from the main loop. Nothing is initialised yet (not even the sanitizers of a
// checked build), so this asks the kernel directly and touches no instrumented memory.
[[gnu::no_sanitize("address", "undefined")]] void hold_terminal_signals_before_libraries(int, char**, char**) {
  const unsigned long held = (1UL << (SIGINT - 1)) | (1UL << (SIGQUIT - 1));
  ::syscall(SYS_rt_sigprocmask, SIG_BLOCK, &held, nullptr, sizeof held);
}

[[gnu::section(".preinit_array"), gnu::used]] void (*hold_terminal_signals_first)(int, char**, char**) =
    &hold_terminal_signals_before_libraries;

}  // namespace

int main(int argc, char** argv) {
  norvane_desktop::lifecycle::start_trace::mark("main");
  // Held already (above); again here, before any byte of the page can reach the heap, for a start that
  // skipped the pre-initialisers.
  norvane_desktop::lifecycle::process_guard::hold_terminal_signals();
  norvane_desktop::lifecycle::process_guard::ignore_relative_runtime_folder();
  if (!norvane_desktop::lifecycle::process_guard::raise_open_file_limit()) {
    std::perror("norvane-desktop: RLIMIT_NOFILE");
  }
  const char* allow_core_dump = std::getenv(norvane_desktop::lifecycle::process_guard::allow_core_dump_variable.data());
  if (!norvane_desktop::lifecycle::process_guard::keep_out_of_core_dumps(
          allow_core_dump == nullptr ? std::nullopt : std::optional<std::string_view>(allow_core_dump))) {
    std::perror("norvane-desktop: PR_SET_DUMPABLE");
  }
  // A start as the update helper does nothing else of the application.
  if (const auto helper = norvane_desktop::updates::installer::finish_update_if_requested(argc, argv)) {
    return *helper ? 0 : 1;
  }
  // The children this start inherited: after a restart, the old image's web engine's helpers are waited
  // for a moment; no other child is.
  auto unrelated_children = norvane_desktop::lifecycle::restart::reap_inherited_children();
  // As the process was started, before the toolkit takes its own arguments out: what a restart runs again.
  auto restart =
      norvane_desktop::lifecycle::restart::reexecution(argc, argv, environ, std::move(unrelated_children));
  const bool background = norvane_desktop::lifecycle::launch_presentation::background_requested(argc, argv);
  if (const int status = build_context(); status != 0) {
    return status;
  }
  // Before the toolkit opens the display: without a GPU, OpenGL stays out of this process.
  norvane_desktop::lifecycle::render_node::apply(norvane_desktop::lifecycle::render_node::system_probe());
  if (!gtk_init_check(&argc, &argv)) {
    std::fputs("build Norvane Desktop: no display\n", stderr);
    return status_fatal;
  }
  norvane_desktop::lifecycle::start_trace::mark("toolkit");
  auto application = norvane_desktop::Application::create(
      {.background = background,
       .resident_start = norvane_desktop::bootstrap::resident_session::start_beside_self,
       .restart = std::move(restart)});
#ifdef NORVANE_TEST_SWITCHES
  norvane_desktop::lifecycle::restart::watch_restart_switch(*application, argc, argv);
#endif
  return application->run();
}
