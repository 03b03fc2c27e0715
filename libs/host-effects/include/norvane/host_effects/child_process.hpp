#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The one way the desktop runs an outside program for a host effect: an argument vector (never a shell), the
// standard streams on the null device, a bounded wait, and a kill when the wait runs out.
namespace norvane_desktop_host_effects::child_process {

struct Command {
  // An absolute path, or a bare name looked up on PATH.
  std::filesystem::path program;
  // The arguments after the program's own name.
  std::vector<std::string> arguments;
  // Added to the inherited environment, replacing entries of the same name.
  std::vector<std::pair<std::string, std::string>> environment;
  // The program is started in a session of its own and left running: the wait then covers only its start,
  // as a launcher tool's would.
  bool detached = false;
};

struct Limits {
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds poll{50};
};

enum class RunFailure {
  not_started,  // not found, or the system refused to start it
  signaled,     // ended by a signal
  wait_failed,  // checking on it failed: it was killed
  timed_out,    // still running when the wait ran out: it was killed
};

// The program's exit status, or why there is none.
std::expected<int, RunFailure> run(const Command& command, const Limits& limits = {});

struct Collected {
  int status = 0;
  std::string standard_output;
};

// As `run` for a program that is waited for (not detached), with its standard output collected: the
// first `output_limit` bytes are kept, the rest is read and dropped. The limit covers the whole run.
std::expected<Collected, RunFailure> run_collecting_output(const Command& command, const Limits& limits = {},
                                                           std::size_t output_limit = 64 * 1024);

// The first regular executable file of that name on PATH (or the default path when PATH is unset).
std::optional<std::filesystem::path> find_on_path(const std::string& name);

// For a forked child before it executes its program; both are async-signal-safe.
// Every signal back to its default disposition and none blocked, as a freshly started program expects: the
// desktop ignores SIGPIPE, and the forking thread may have blocked some.
void reset_signals_in_child() noexcept;
// Closes every descriptor from `lowest` up, or with `on_exec` marks it to close when the program starts:
// by close_range, or one by one where the system refuses that.
void close_descriptors_in_child(int lowest, bool on_exec) noexcept;

}  // namespace norvane_desktop_host_effects::child_process
