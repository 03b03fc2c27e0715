#pragma once

#include <glib.h>

#include <functional>
#include <optional>
#include <string_view>

// What the desktop process sets up about itself before anything else runs.
namespace norvane_desktop::lifecycle::process_guard {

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

// Drops XDG_RUNTIME_DIR from the environment when it is set but not an absolute path: such a value is to be
// ignored, and the web engine's sandbox, which binds the folder, would end the start on it. Called in main
// before any thread reads the environment.
void ignore_relative_runtime_folder();

// Raises the soft limit of open descriptors to the hard one: the web engine opens many (its processes'
// sockets, shared memory, fonts) and ends the process when it runs out, so a low soft limit inherited from
// a shell would end the start. False when the limit cannot be read or set.
bool raise_open_file_limit();

// A main-loop source that calls `on_signal` on the main loop whenever `signal_number`, blocked here, is
// sent to the process; 0 when it is not blocked (its handler takes it then) or the watch could not be made.
guint watch_held_signal(int signal_number, std::function<void()> on_signal);

}  // namespace norvane_desktop::lifecycle::process_guard
