#include "norvane/desktop/bridge/window_behavior.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <vector>

extern char** environ;

namespace norvane_desktop::bridge::window_behavior {
namespace {

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

TitlebarDoubleClickAction titlebar_double_click_action(std::string_view text) {
  const std::string word = lower_ascii(trimmed(text));
  if (word == "none") return TitlebarDoubleClickAction::do_nothing;
  if (word == "minimize") return TitlebarDoubleClickAction::minimize;
  return TitlebarDoubleClickAction::zoom;
}

std::expected<std::string, std::string> run_with_limit(std::span<const std::string> arguments,
                                                       std::chrono::milliseconds limit) {
  if (arguments.empty()) {
    return std::unexpected(std::string("SPAWN_FAILED"));
  }
  std::array<int, 2> pipe_ends{};
  if (pipe2(pipe_ends.data(), O_CLOEXEC) != 0) {
    return std::unexpected(std::string("SPAWN_FAILED"));
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipe_ends[1]);
  if (spawned != 0) {
    close(pipe_ends[0]);
    return std::unexpected(std::string("SPAWN_FAILED"));
  }
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string output;
  bool timed_out = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timed_out = true;
      break;
    }
    pollfd readable{pipe_ends[0], POLLIN, 0};
    const int ready = poll(&readable, 1, static_cast<int>(left.count()));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) {
      timed_out = ready == 0;
      break;
    }
    std::array<char, 4096> buffer{};
    const ssize_t count = read(pipe_ends[0], buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    output.append(buffer.data(), static_cast<std::size_t>(count));
  }
  close(pipe_ends[0]);
  if (timed_out) {
    kill(child, SIGKILL);
  }
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (timed_out) {
    return std::unexpected(std::string("TIMED_OUT"));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return std::unexpected(std::string("EXIT_FAILED"));
  }
  return output;
}

std::string read_titlebar_double_click_setting(std::chrono::milliseconds limit) {
  const std::array<std::string, 4> arguments{"gsettings", "get", "org.gnome.desktop.wm.preferences",
                                             "action-double-click-titlebar"};
  auto output = run_with_limit(arguments, limit);
  if (!output) {
    return {};
  }
  std::string_view text = trimmed(*output);
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
    text = text.substr(1, text.size() - 2);
  }
  return std::string(text);
}

}  // namespace norvane_desktop::bridge::window_behavior
