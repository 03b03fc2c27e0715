#pragma once

#include <chrono>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/platform/file_descriptor.hpp"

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
  // The program is started in a session of its own and left running: the answer covers only its start,
  // as a launcher tool's would (0 once it runs), and a thread of the desktop collects it when it ends.
  bool detached = false;
};

struct Limits {
  std::chrono::milliseconds timeout{10000};
  std::chrono::milliseconds poll{50};
};

enum class RunFailure {
  not_started,  // not found, or the system refused to start it
  signaled,     // ended by a signal
  wait_failed,  // checking on it failed: it is no longer this process's child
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

// Where a waited-for program's standard output and standard error go; standard input is always the null
// device.
enum class OutputMode {
  null,
  collected,   // read while the program runs, so that it never blocks on a full pipe
  after_exit,  // read only once it has exited: a program that fills the pipe blocks until its limit
};
enum class ErrorMode {
  null,
  appended,  // read while the program runs and appended after its standard output
  file,      // written to `error_file`, an open descriptor the caller keeps
};

struct Streams {
  OutputMode output = OutputMode::null;
  ErrorMode error = ErrorMode::null;
  int error_file = -1;
  // Of what arrives on the pipes, the first `output_limit` bytes are kept (standard output first); the rest
  // is read and dropped while the program runs, and left unread after its exit.
  std::size_t output_limit = 64 * 1024;
};

struct Finished {
  int status = 0;
  // Standard output, then standard error when it is appended.
  std::string output;
};

// Runs a program that is waited for (not detached) to its end, polling at `limits.poll`; at
// `limits.timeout` it is killed and reaped.
std::expected<Finished, RunFailure> run_to_completion(const Command& command, const Streams& streams,
                                                      const Limits& limits = {});

// A started program that the caller polls without blocking, kills and waits for. Dropping a handle whose
// program has not been reaped kills and reaps it, so no road leaves a zombie.
class Child {
 public:
  // Not for detached commands. A pipe of a collecting mode is read with `read_available`.
  static std::expected<Child, RunFailure> start(const Command& command, const Streams& streams = {});

  Child(Child&& other) noexcept;
  Child& operator=(Child&& other) noexcept;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child();

  int pid() const { return pid_; }
  // Without blocking: none while it runs; once it has ended, its exit status (the program is reaped then).
  std::optional<std::expected<int, RunFailure>> poll();
  // Sends SIGKILL to a program not yet reaped.
  void kill();
  // Blocks until the program has ended and reaps it.
  std::expected<int, RunFailure> wait();
  // Gives the program up without killing it, for one that must outlive the handle (the update helper after
  // the commit, while this process exits). Returns its process id; nothing of this handle reaps it.
  int release();
  // Polls until it ends, sleeping `limits.poll` between looks; at `limits.timeout` kills and reaps it.
  std::expected<int, RunFailure> wait_within(const Limits& limits);

  // Waits up to `wait` for something to arrive, then appends what the pipes hold, without blocking and
  // within `Streams::output_limit`: standard output to `output` (output kept for after the exit only
  // once the program has been reaped), standard error to `error`. A pipe whose writers have all closed it
  // is closed here.
  void read_available(std::string& output, std::string& error, std::chrono::milliseconds wait);
  // Whether a pipe of the program's output or error is still open on this side.
  bool reading() const { return output_.valid() || error_.valid(); }

 private:
  Child() = default;
  void reap_now();

  int pid_ = -1;
  std::optional<std::expected<int, RunFailure>> ended_;
  std::size_t output_limit_ = 0;
  bool output_after_exit_ = false;
  norvane_platform::FileDescriptor output_;
  norvane_platform::FileDescriptor error_;
};

// The first regular executable file of that name on PATH (or the default path when PATH is unset).
std::optional<std::filesystem::path> find_on_path(const std::string& name);
// The same in the directories of `search` (a PATH value).
std::optional<std::filesystem::path> find_on_path(const std::string& name, std::string_view search);

// For a forked child before it executes its program; both are async-signal-safe.
// Every signal back to its default disposition and none blocked, as a freshly started program expects: the
// desktop ignores SIGPIPE, and the forking thread may have blocked some.
void reset_signals_in_child() noexcept;
// Closes every descriptor from `lowest` up, or with `on_exec` marks it to close when the program starts:
// by close_range, or one by one where the system refuses that.
void close_descriptors_in_child(int lowest, bool on_exec) noexcept;

}  // namespace norvane_desktop_host_effects::child_process
