#include "norvane/host_effects/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "norvane/platform/file_descriptor.hpp"

extern char** environ;

namespace norvane_desktop_host_effects::child_process {
namespace {

using norvane_platform::FileDescriptor;

std::vector<std::string> environment_for(const Command& command) {
  std::vector<std::string> entries;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text(*entry);
    std::string_view name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [added, value] : command.environment) replaced = replaced || added == name;
    if (!replaced) entries.emplace_back(text);
  }
  for (const auto& [name, value] : command.environment) entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> pointers_to(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (auto& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

struct Texts {
  // The program's resolved path first, then its arguments.
  std::vector<std::string> arguments;
  std::vector<std::string> environment;
};

// None when a bare program name is not found on PATH.
std::optional<Texts> texts_for(const Command& command) {
  std::filesystem::path program = command.program;
  if (!program.is_absolute()) {
    auto found = find_on_path(program.native());
    if (!found) return std::nullopt;
    program = *found;
  }
  Texts texts{{program.native()}, environment_for(command)};
  texts.arguments.insert(texts.arguments.end(), command.arguments.begin(), command.arguments.end());
  return texts;
}

// What a child needs before it starts: its texts with the pointers the system takes into them, and
// /dev/null.
struct Launch {
  Texts texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
  FileDescriptor null_device;

  const char* program() const { return texts.arguments.front().c_str(); }
};

bool open_pipe(int ends[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

// None when the program is not found or /dev/null cannot be opened. On the heap, so that the pointers into
// the texts stay where they are.
std::unique_ptr<Launch> prepare(const Command& command) {
  auto texts = texts_for(command);
  if (!texts) return nullptr;
  auto launch = std::make_unique<Launch>();
  launch->texts = std::move(*texts);
  launch->argv = pointers_to(launch->texts.arguments);
  launch->envp = pointers_to(launch->texts.environment);
  launch->null_device = FileDescriptor(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!launch->null_device.valid()) return nullptr;
  return launch;
}

// Waits for the child to end and collects it.
void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Starts the program with the given standard streams, every signal at its default and none blocked, and
// no other descriptor of the desktop's (sockets, the host lock, other launches' pipes). posix_spawn starts
// it without copying the desktop's large address space, and answers whether the program itself started.
// `own_session`: in a session of its own, as a launcher's program is.
std::optional<pid_t> spawn(const Launch& launch, int output, int error_output, bool own_session) {
  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  if (posix_spawn_file_actions_init(&actions) != 0) return std::nullopt;
  if (posix_spawnattr_init(&attributes) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return std::nullopt;
  }
  sigset_t none;
  sigset_t every;
  sigemptyset(&none);
  sigfillset(&every);
  // The C library keeps its two internal signals (32 and 33) out of a filled set, and its spawn then leaves
  // them ignored in the program; a program of another C library may use them, so they are reset too.
  for (const int internal : {32, 33}) {
    every.__val[(internal - 1) / (8 * sizeof every.__val[0])] |= 1UL << ((internal - 1) % (8 * sizeof every.__val[0]));
  }
  short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
  if (own_session) flags |= POSIX_SPAWN_SETSID;
  const bool ready = posix_spawn_file_actions_adddup2(&actions, launch.null_device.get(), STDIN_FILENO) == 0 &&
                     posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO) == 0 &&
                     posix_spawn_file_actions_adddup2(&actions, error_output, STDERR_FILENO) == 0 &&
                     posix_spawn_file_actions_addclosefrom_np(&actions, 3) == 0 &&
                     posix_spawnattr_setsigmask(&attributes, &none) == 0 &&
                     posix_spawnattr_setsigdefault(&attributes, &every) == 0 &&
                     posix_spawnattr_setflags(&attributes, flags) == 0;
  pid_t pid = -1;
  const int started =
      ready ? posix_spawn(&pid, launch.program(), &actions, &attributes, launch.argv.data(), launch.envp.data()) : -1;
  posix_spawnattr_destroy(&attributes);
  posix_spawn_file_actions_destroy(&actions);
  if (started != 0) return std::nullopt;
  return pid;
}

bool pipe_pair(FileDescriptor& read_end, FileDescriptor& write_end) {
  int ends[2];
  if (!open_pipe(ends)) return false;
  read_end = FileDescriptor(ends[0]);
  write_end = FileDescriptor(ends[1]);
  // The reading side never blocks: a program's own child may hold the pipe open after it exits.
  return fcntl(read_end.get(), F_SETFL, O_NONBLOCK) == 0;
}

// Reads what the pipe holds now into `sink`, keeping at most `limit` bytes there; false once every writer
// has closed it (or reading failed).
bool drain(FileDescriptor& pipe, std::string& sink, std::size_t limit, bool discard_excess) {
  std::array<char, 4096> buffer{};
  // A bounded number of reads a call, so that a program writing without pause cannot hold the caller.
  for (int reads = 0; reads < 64; ++reads) {
    const ssize_t count = read(pipe.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return errno == EAGAIN;
    if (count == 0) return false;
    const std::size_t room = limit - std::min(limit, sink.size());
    sink.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
    // While the program runs the rest is dropped so that it never blocks; after its exit only the kept
    // bytes are read and what is past them stays in the pipe.
    if (!discard_excess && sink.size() >= limit) return true;
  }
  return true;
}

}  // namespace

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  const char* variable = std::getenv("PATH");
  return find_on_path(name, variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin");
}

std::optional<std::filesystem::path> find_on_path(const std::string& name, std::string_view search) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  std::size_t start = 0;
  while (start <= search.size()) {
    std::size_t end = search.find(':', start);
    if (end == std::string_view::npos) end = search.size();
    std::string_view directory = search.substr(start, end - start);
    start = end + 1;
    // An empty entry would mean the working directory: never searched.
    if (directory.empty() || directory.front() != '/') continue;
    std::filesystem::path candidate = std::filesystem::path(directory) / name;
    struct stat status {};
    if (stat(candidate.c_str(), &status) == 0 && S_ISREG(status.st_mode) && access(candidate.c_str(), X_OK) == 0) {
      return candidate;
    }
  }
  return std::nullopt;
}

std::expected<int, RunFailure> run(const Command& command, const Limits& limits) {
  if (!command.detached) {
    auto finished = run_to_completion(command, Streams{}, limits);
    if (!finished) return std::unexpected(finished.error());
    return finished->status;
  }
  const auto launch = prepare(command);
  if (!launch) return std::unexpected(RunFailure::not_started);
  const int null_device = launch->null_device.get();
  const auto pid = spawn(*launch, null_device, null_device, true);
  if (!pid) return std::unexpected(RunFailure::not_started);
  // Nobody waits for a launched program: a thread of its own collects it whenever it ends.
  std::thread([program = *pid] { reap(program); }).detach();
  return 0;
}

std::expected<Child, RunFailure> Child::start(const Command& command, const Streams& streams) {
  if (command.detached) return std::unexpected(RunFailure::not_started);
  const auto launch = prepare(command);
  if (!launch) return std::unexpected(RunFailure::not_started);
  FileDescriptor output_read;
  FileDescriptor output_write;
  FileDescriptor error_read;
  FileDescriptor error_write;
  if (streams.output != OutputMode::null && !pipe_pair(output_read, output_write)) {
    return std::unexpected(RunFailure::not_started);
  }
  if (streams.error == ErrorMode::appended && !pipe_pair(error_read, error_write)) {
    return std::unexpected(RunFailure::not_started);
  }
  if (streams.error == ErrorMode::file && streams.error_file < 0) return std::unexpected(RunFailure::not_started);
  const int null_device = launch->null_device.get();
  const int output = output_write.valid() ? output_write.get() : null_device;
  const int error = streams.error == ErrorMode::file ? streams.error_file
                    : error_write.valid()              ? error_write.get()
                                                       : null_device;

  const auto pid = spawn(*launch, output, error, false);
  output_write.reset();
  error_write.reset();
  if (!pid) return std::unexpected(RunFailure::not_started);
  Child child;
  child.pid_ = *pid;
  child.output_limit_ = streams.output_limit;
  child.output_after_exit_ = streams.output == OutputMode::after_exit;
  child.output_ = std::move(output_read);
  child.error_ = std::move(error_read);
  return child;
}

Child::Child(Child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      ended_(std::exchange(other.ended_, std::nullopt)),
      output_limit_(other.output_limit_),
      output_after_exit_(other.output_after_exit_),
      output_(std::move(other.output_)),
      error_(std::move(other.error_)) {}

Child& Child::operator=(Child&& other) noexcept {
  if (this == &other) return *this;
  reap_now();
  pid_ = std::exchange(other.pid_, -1);
  ended_ = std::exchange(other.ended_, std::nullopt);
  output_limit_ = other.output_limit_;
  output_after_exit_ = other.output_after_exit_;
  output_ = std::move(other.output_);
  error_ = std::move(other.error_);
  return *this;
}

Child::~Child() { reap_now(); }

void Child::reap_now() {
  if (pid_ < 0 || ended_) return;
  // Looked at first: a program that has ended, or that is no longer this process's child, is not signalled,
  // since its number may already belong to another process.
  if (poll()) return;
  ::kill(pid_, SIGKILL);
  reap(pid_);
  ended_ = std::unexpected(RunFailure::signaled);
}

std::optional<std::expected<int, RunFailure>> Child::poll() {
  if (ended_ || pid_ < 0) return ended_;
  int status = 0;
  pid_t done;
  do {
    done = waitpid(pid_, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return std::nullopt;
  if (done < 0) {
    // The program can no longer be looked at (no longer this process's child): its number is not signalled,
    // as it may belong to another process by now.
    ended_ = std::unexpected(RunFailure::wait_failed);
  } else if (WIFEXITED(status)) {
    ended_ = WEXITSTATUS(status);
  } else {
    ended_ = std::unexpected(RunFailure::signaled);
  }
  return ended_;
}

int Child::release() {
  output_.reset();
  error_.reset();
  return std::exchange(pid_, -1);
}

void Child::kill() {
  if (pid_ >= 0 && !ended_) ::kill(pid_, SIGKILL);
}

std::expected<int, RunFailure> Child::wait() {
  if (pid_ < 0) return std::unexpected(RunFailure::not_started);
  while (!ended_) {
    int status = 0;
    const pid_t done = waitpid(pid_, &status, 0);
    if (done < 0 && errno == EINTR) continue;
    if (done < 0) {
      ended_ = std::unexpected(RunFailure::wait_failed);
    } else if (WIFEXITED(status)) {
      ended_ = WEXITSTATUS(status);
    } else {
      ended_ = std::unexpected(RunFailure::signaled);
    }
  }
  return *ended_;
}

std::expected<int, RunFailure> Child::wait_within(const Limits& limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  while (true) {
    if (auto ended = poll()) return *ended;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill();
      (void)wait();
      return std::unexpected(RunFailure::timed_out);
    }
    std::this_thread::sleep_for(limits.poll);
  }
}

void Child::read_available(std::string& output, std::string& error, std::chrono::milliseconds wait) {
  // Output kept for after the exit is not looked at while the program runs.
  const bool running = !ended_;
  const int output_pipe = running && output_after_exit_ ? -1 : output_.get();
  // A closed pipe is left out of the poll (a negative descriptor); with neither, the poll just waits.
  std::array<pollfd, 2> pipes{pollfd{output_pipe, POLLIN, 0}, pollfd{error_.get(), POLLIN, 0}};
  if (::poll(pipes.data(), pipes.size(), static_cast<int>(std::max<std::int64_t>(wait.count(), 0))) <= 0) return;
  std::array<FileDescriptor*, 2> ends{&output_, &error_};
  std::array<std::string*, 2> sinks{&output, &error};
  for (std::size_t index = 0; index < ends.size(); ++index) {
    if (pipes[index].fd < 0 || pipes[index].revents == 0) continue;
    if (!drain(*ends[index], *sinks[index], output_limit_, running)) ends[index]->reset();
  }
}

std::expected<Finished, RunFailure> run_to_completion(const Command& command, const Streams& streams,
                                                      const Limits& limits) {
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  auto child = Child::start(command, streams);
  if (!child) return std::unexpected(child.error());
  const bool while_running = streams.output == OutputMode::collected || streams.error == ErrorMode::appended;
  std::string output;
  std::string error;
  while (true) {
    if (auto ended = child->poll()) {
      if (!*ended) return std::unexpected(ended->error());
      // What is left in the pipes; a child of the program that keeps one open does not hold this up.
      child->read_available(output, error, std::chrono::milliseconds(0));
      error.resize(std::min(error.size(), streams.output_limit - std::min(streams.output_limit, output.size())));
      return Finished{**ended, output + error};
    }
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      child->kill();
      (void)child->wait();
      return std::unexpected(RunFailure::timed_out);
    }
    if (while_running) {
      child->read_available(output, error, std::min(left, limits.poll));
    } else {
      std::this_thread::sleep_for(std::min(left, limits.poll));
    }
  }
}

std::expected<Collected, RunFailure> run_collecting_output(const Command& command, const Limits& limits,
                                                           std::size_t output_limit) {
  auto finished =
      run_to_completion(command, Streams{.output = OutputMode::collected, .output_limit = output_limit}, limits);
  if (!finished) return std::unexpected(finished.error());
  return Collected{finished->status, std::move(finished->output)};
}

void reset_signals_in_child() noexcept {
  struct sigaction default_action {};
  default_action.sa_handler = SIG_DFL;
  sigemptyset(&default_action.sa_mask);
  for (int signal_number = 1; signal_number < NSIG; ++signal_number) {
    // SIGKILL, SIGSTOP and the C library's own signals refuse; they keep what they have.
    (void)sigaction(signal_number, &default_action, nullptr);
  }
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
}

void close_descriptors_in_child(int lowest, bool on_exec) noexcept {
  if (close_range(static_cast<unsigned>(lowest), ~0U, on_exec ? CLOSE_RANGE_CLOEXEC : 0) == 0) return;
  for (int descriptor = lowest; descriptor < 65536; ++descriptor) {
    if (on_exec) {
      (void)fcntl(descriptor, F_SETFD, FD_CLOEXEC);
    } else {
      (void)close(descriptor);
    }
  }
}

}  // namespace norvane_desktop_host_effects::child_process
