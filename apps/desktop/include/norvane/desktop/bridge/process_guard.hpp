#pragma once

#include <glib.h>

#include <functional>
#include <optional>
#include <string_view>

// What the desktop process sets up about itself before anything else runs.
namespace norvane_desktop::bridge::process_guard {

// The environment switch that keeps the system's core-dump default, for a developer who needs a core.
inline constexpr std::string_view allow_core_dump_variable = "NORVANE_ALLOW_CORE_DUMP";

// Makes the process non-dumpable: no core file, and no other process of the same user may attach to it.
// What the page sends (secrets among it) passes through the web engine's buffers and the parsed arguments
// on the ordinary heap, where nothing wipes it. `allow` is the switch's value: "1" leaves the process as
// it is. False when the change failed.
bool keep_out_of_core_dumps(std::optional<std::string_view> allow);

// Blocks the terminal's SIGINT and SIGQUIT in the calling thread, and so in every thread and program
// started from it afterwards. The web engine's helpers share the desktop's process group; started with the
// signals blocked, a Ctrl-C at the terminal no longer ends them (which, while they start, aborts the
// engine), and the desktop takes its SIGINT from `watch_held_signal`. Called first thing in main, before
// any thread starts; the programs the desktop starts itself unblock every signal again.
void hold_terminal_signals();

// A main-loop source that calls `on_signal` on the main loop whenever `signal_number`, blocked here, is
// sent to the process; 0 when it is not blocked (its handler takes it then) or the watch could not be made.
guint watch_held_signal(int signal_number, std::function<void()> on_signal);

}  // namespace norvane_desktop::bridge::process_guard
