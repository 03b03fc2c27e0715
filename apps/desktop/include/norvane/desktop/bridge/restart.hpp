#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <string_view>
#include <vector>

// The application's restart: once the shutdown has stopped the daemon and flushed the log, the process
// runs its own executable again, with the arguments and the environment it was started with. Every
// descriptor above standard error is marked close-on-exec first (the host lock above all, and whatever the
// libraries opened), so the new image takes the lock, reads the host stores and starts a daemon of its own.
namespace norvane_desktop::bridge::restart {

// Captures the arguments and the environment now (call it first thing in main); the function it returns
// replaces the process image and returns only when that failed.
std::function<void()> reexecution(int argc, const char* const* argv, const char* const* environment);

// The processes whose parent is `parent`, running or ended and not yet waited for.
std::vector<pid_t> children_of(pid_t parent);

// The children of the calling thread, as `children_of` finds them for a process of one thread.
std::vector<pid_t> own_children();

// Waits up to `patience` for each of `children` to end, collecting each that does; returns those still
// running then.
std::vector<pid_t> wait_for_children(std::vector<pid_t> children, std::chrono::milliseconds patience);

// The children a restarted process finds at its start are the old image's: its web engine's helpers, which
// end once the exec has closed their sockets, writing the page's storage out as they go. The new image waits
// a few seconds for them first, so that its page reads what the old one kept (the area to open again, a
// language just chosen) and not what was on disk before; each still running then is waited for when it ends,
// so that none stays a zombie. Call it first thing in main, before anything is started; the main loop does
// the later waiting.
inline constexpr std::chrono::seconds inherited_children_patience{5};
void reap_inherited_children();

}  // namespace norvane_desktop::bridge::restart

namespace norvane_desktop::bridge {
class Application;
}

namespace norvane_desktop::bridge::restart {

// For the tests of a whole running program, which only test builds honour: "--restart-trigger=PATH" makes
// the application, once its session has started, look for that file every 50 ms, and when it is there,
// remove it and request one restart.
inline constexpr std::string_view restart_trigger_switch = "--restart-trigger=";
void watch_restart_switch(Application& application, int argc, const char* const* argv);

}  // namespace norvane_desktop::bridge::restart
