#include "norvane/host_effects/child_process.hpp"

#include <fcntl.h>
#include <poll.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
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

// What a child needs before the fork: its texts with the pointers execve takes into them, /dev/null, and
// the pipe on which it reports a failed execve.
struct Launch {
  Texts texts;
  std::vector<char*> argv;
  std::vector<char*> envp;
  FileDescriptor null_device;
  FileDescriptor report_read;
  FileDescriptor report_write;

  const char* program() const { return texts.arguments.front().c_str(); }
};

bool open_pipe(int ends[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

// None when the program is not found or a descriptor cannot be opened. On the heap, so that the pointers
// into the texts stay where they are.
std::unique_ptr<Launch> prepare(const Command& command) {
  auto texts = texts_for(command);
  if (!texts) return nullptr;
  auto launch = std::make_unique<Launch>();
  launch->texts = std::move(*texts);
  launch->argv = pointers_to(launch->texts.arguments);
  launch->envp = pointers_to(launch->texts.environment);
  launch->null_device = FileDescriptor(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!launch->null_device.valid()) return nullptr;
  int report[2];
  if (!open_pipe(report)) return nullptr;
  launch->report_read = FileDescriptor(report[0]);
  launch->report_write = FileDescriptor(report[1]);
  return launch;
}

// Waits for the child to end and collects it.
void reap(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
}

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void become(const char* path, char* const* argv, char* const* envp, int null_device, int output,
                         int report) {
  reset_signals_in_child();
  dup2(null_device, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  dup2(null_device, STDERR_FILENO);
  // Nothing of the desktop's (sockets, the host lock) may reach the program; the report pipe closes
  // itself when the program starts.
  close_descriptors_in_child(3, true);
  execve(path, argv, envp);
  int error = errno;
  if (report >= 0) (void)!write(report, &error, sizeof error);
  _exit(127);
}

// Whether the child reached its program: the report pipe stays empty when execve succeeded.
bool started(FileDescriptor& read_end) {
  int error = 0;
  while (true) {
    ssize_t got = read(read_end.get(), &error, sizeof error);
    if (got < 0 && errno == EINTR) continue;
    return got == 0;
  }
}

std::expected<int, RunFailure> wait_for(pid_t pid, const Limits& limits) {
  auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  while (true) {
    int status = 0;
    pid_t done = waitpid(pid, &status, WNOHANG);
    if (done < 0 && errno == EINTR) continue;
    if (done == pid) {
      if (WIFEXITED(status)) return WEXITSTATUS(status);
      return std::unexpected(RunFailure::signaled);
    }
    bool expired = std::chrono::steady_clock::now() >= deadline;
    if (done < 0 || expired) {
      kill(pid, SIGKILL);
      reap(pid);
      return std::unexpected(done < 0 ? RunFailure::wait_failed : RunFailure::timed_out);
    }
    std::this_thread::sleep_for(limits.poll);
  }
}

}  // namespace

std::optional<std::filesystem::path> find_on_path(const std::string& name) {
  if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
  const char* variable = std::getenv("PATH");
  std::string_view search = variable != nullptr ? variable : "/usr/local/bin:/usr/bin:/bin";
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
  const auto launch = prepare(command);
  if (!launch) return std::unexpected(RunFailure::not_started);
  const int null_device = launch->null_device.get();
  const int report_write = launch->report_write.get();

  pid_t pid = fork();
  if (pid < 0) return std::unexpected(RunFailure::not_started);
  if (pid == 0) {
    if (!command.detached) {
      become(launch->program(), launch->argv.data(), launch->envp.data(), null_device, null_device, report_write);
    }
    // The go-between starts the program in a new session and answers, by its exit status, whether the
    // program started; the program is then nobody's child of ours.
    setsid();
    pid_t program_pid = fork();
    if (program_pid < 0) _exit(127);
    if (program_pid == 0) {
      become(launch->program(), launch->argv.data(), launch->envp.data(), null_device, null_device, report_write);
    }
    close(report_write);
    int error = 0;
    ssize_t got;
    do {
      got = read(launch->report_read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    _exit(got == 0 ? 0 : 127);
  }
  launch->report_write.reset();
  if (!command.detached && !started(launch->report_read)) {
    reap(pid);
    return std::unexpected(RunFailure::not_started);
  }
  return wait_for(pid, limits);
}

std::expected<Collected, RunFailure> run_collecting_output(const Command& command, const Limits& limits,
                                                           std::size_t output_limit) {
  const auto deadline = std::chrono::steady_clock::now() + limits.timeout;
  const auto launch = prepare(command);
  if (!launch) return std::unexpected(RunFailure::not_started);
  int output[2];
  if (!open_pipe(output)) return std::unexpected(RunFailure::not_started);
  FileDescriptor output_read(output[0]);
  FileDescriptor output_write(output[1]);

  pid_t pid = fork();
  if (pid < 0) return std::unexpected(RunFailure::not_started);
  if (pid == 0) {
    become(launch->program(), launch->argv.data(), launch->envp.data(), launch->null_device.get(), output_write.get(),
           launch->report_write.get());
  }
  launch->report_write.reset();
  output_write.reset();
  if (!started(launch->report_read)) {
    reap(pid);
    return std::unexpected(RunFailure::not_started);
  }

  // Read until the program closes its output or ends (a child of its own may keep the pipe open), or
  // until the limit runs out, which kills it.
  Collected collected;
  std::array<char, 4096> buffer{};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd readable{output_read.get(), POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(std::min(left, limits.poll).count()));
    if (ready < 0 && errno != EINTR) break;
    if (ready <= 0) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) {
        if (!WIFEXITED(status)) return std::unexpected(RunFailure::signaled);
        collected.status = WEXITSTATUS(status);
        return collected;
      }
      continue;
    }
    const ssize_t count = read(output_read.get(), buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    const std::size_t room = output_limit - std::min(output_limit, collected.standard_output.size());
    collected.standard_output.append(buffer.data(), std::min(room, static_cast<std::size_t>(count)));
  }
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
  auto status = wait_for(pid, Limits{.timeout = std::max(left, std::chrono::milliseconds(0)), .poll = limits.poll});
  if (!status) return std::unexpected(status.error());
  collected.status = *status;
  return collected;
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
