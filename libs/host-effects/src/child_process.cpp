#include "norvane/host_effects/child_process.hpp"

#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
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

// Only async-signal-safe calls from here on: the parent may have other threads.
[[noreturn]] void become(const char* path, char* const* argv, char* const* envp, int null_device, int report) {
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);
  signal(SIGPIPE, SIG_DFL);
  dup2(null_device, STDIN_FILENO);
  dup2(null_device, STDOUT_FILENO);
  dup2(null_device, STDERR_FILENO);
  // Nothing of the desktop's (sockets, the host lock) may reach the program; the report pipe closes
  // itself when the program starts.
  close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
  execve(path, argv, envp);
  int error = errno;
  if (report >= 0) (void)!write(report, &error, sizeof error);
  _exit(127);
}

bool open_pipe(int ends[2]) { return pipe2(ends, O_CLOEXEC) == 0; }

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
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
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
  std::filesystem::path program = command.program;
  if (!program.is_absolute()) {
    auto found = find_on_path(program.native());
    if (!found) return std::unexpected(RunFailure::not_started);
    program = *found;
  }
  std::vector<std::string> argument_texts{program.native()};
  argument_texts.insert(argument_texts.end(), command.arguments.begin(), command.arguments.end());
  std::vector<std::string> environment_texts = environment_for(command);
  std::vector<char*> argv = pointers_to(argument_texts);
  std::vector<char*> envp = pointers_to(environment_texts);

  FileDescriptor null_device(open("/dev/null", O_RDWR | O_CLOEXEC));
  if (!null_device.valid()) return std::unexpected(RunFailure::not_started);
  int report[2];
  if (!open_pipe(report)) return std::unexpected(RunFailure::not_started);
  FileDescriptor report_read(report[0]);
  FileDescriptor report_write(report[1]);

  pid_t pid = fork();
  if (pid < 0) return std::unexpected(RunFailure::not_started);
  if (pid == 0) {
    if (!command.detached) become(program.c_str(), argv.data(), envp.data(), null_device.get(), report_write.get());
    // The go-between starts the program in a new session and answers, by its exit status, whether the
    // program started; the program is then nobody's child of ours.
    setsid();
    pid_t program_pid = fork();
    if (program_pid < 0) _exit(127);
    if (program_pid == 0) become(program.c_str(), argv.data(), envp.data(), null_device.get(), report_write.get());
    close(report_write.get());
    int error = 0;
    ssize_t got;
    do {
      got = read(report_read.get(), &error, sizeof error);
    } while (got < 0 && errno == EINTR);
    _exit(got == 0 ? 0 : 127);
  }
  report_write.reset();
  if (!command.detached && !started(report_read)) {
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return std::unexpected(RunFailure::not_started);
  }
  return wait_for(pid, limits);
}

}  // namespace norvane_desktop_host_effects::child_process
