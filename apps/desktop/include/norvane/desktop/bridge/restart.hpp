#pragma once

#include <functional>
#include <string_view>

// The application's restart: once the shutdown has stopped the daemon and flushed the log, the process
// runs its own executable again, with the arguments and the environment it was started with. Every
// descriptor the new image must not inherit (the host lock above all) is close-on-exec, so the new image
// takes the lock, reads the host stores and starts a daemon of its own.
namespace norvane_desktop::bridge::restart {

// Captures the arguments and the environment now (call it first thing in main); the function it returns
// replaces the process image and returns only when that failed.
std::function<void()> reexecution(int argc, const char* const* argv, const char* const* environment);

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
