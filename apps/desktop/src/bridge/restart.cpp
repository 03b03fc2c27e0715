#include "norvane/desktop/bridge/restart.hpp"

#include <glib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <charconv>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "norvane/desktop/bridge/run.hpp"
#include "norvane/host_effects/child_process.hpp"

namespace norvane_desktop::bridge::restart {

namespace {

// The image this process runs, even when its file has been replaced or removed since.
constexpr char own_executable[] = "/proc/self/exe";

std::vector<std::string> copied(const char* const* list, int count) {
  std::vector<std::string> copy;
  for (int index = 0; list != nullptr && (count < 0 || index < count) && list[index] != nullptr; ++index) {
    copy.emplace_back(list[index]);
  }
  return copy;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (auto& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

std::function<void()> reexecution(int argc, const char* const* argv, const char* const* environment) {
  auto arguments = std::make_shared<std::vector<std::string>>(copied(argv, argc));
  auto variables = std::make_shared<std::vector<std::string>>(copied(environment, -1));
  return [arguments, variables] {
    std::vector<char*> argument_list = pointers(*arguments);
    std::vector<char*> variable_list = pointers(*variables);
    // The libraries open files of their own without close-on-exec (the random source, the control group's
    // and the memory's files under /proc and /sys); the new image opens them again, so none may pass.
    norvane_desktop_host_effects::child_process::close_descriptors_in_child(3, true);
    ::execve(own_executable, argument_list.data(), variable_list.data());
  };
}

std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const std::string name = entry.path().filename().string();
    pid_t process = 0;
    const auto [end, failure] = std::from_chars(name.data(), name.data() + name.size(), process);
    if (failure != std::errc{} || end != name.data() + name.size()) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid ...": the name may hold spaces and parentheses, so read from its last ')'.
    const auto name_end = stat.rfind(')');
    if (name_end == std::string::npos) continue;
    std::istringstream rest(stat.substr(name_end + 1));
    char state = 0;
    pid_t parent_of_entry = 0;
    if ((rest >> state >> parent_of_entry) && parent_of_entry == parent) children.push_back(process);
  }
  return children;
}

std::vector<pid_t> own_children() {
  // The kernel keeps each thread's list of children: one small read instead of a walk over every process.
  std::ifstream listed("/proc/self/task/" + std::to_string(::gettid()) + "/children");
  if (!listed) return children_of(::getpid());
  std::vector<pid_t> children;
  for (pid_t child = 0; listed >> child;) children.push_back(child);
  return children;
}

std::vector<pid_t> wait_for_children(std::vector<pid_t> children, std::chrono::milliseconds patience) {
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (;;) {
    // A child that ended is collected here; one that is not ours (any more) is not waited for either.
    std::erase_if(children, [](pid_t child) { return ::waitpid(child, nullptr, WNOHANG) != 0; });
    if (children.empty() || std::chrono::steady_clock::now() >= deadline) return children;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

void reap_inherited_children() {
  for (const pid_t child : wait_for_children(own_children(), inherited_children_patience)) {
    g_child_watch_add(child, [](GPid process, gint, gpointer) { g_spawn_close_pid(process); }, nullptr);
  }
}

void watch_restart_switch(Application& application, int argc, const char* const* argv) {
  std::filesystem::path trigger;
  for (int index = 1; index < argc; ++index) {
    const std::string_view argument = argv[index];
    if (argument.starts_with(restart_trigger_switch))
      trigger = argument.substr(restart_trigger_switch.size());
  }
  if (trigger.empty()) return;
  struct Watch {
    Application* application;
    std::filesystem::path trigger;
  };
  g_timeout_add_full(
      G_PRIORITY_DEFAULT, 50,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        startup::DesktopState& state = watch->application->state();
        {
          const auto lock = startup::SlotLock::try_take(*state.session);
          if (!lock || state.session->session == nullptr) return G_SOURCE_CONTINUE;
        }
        std::error_code error;
        if (!std::filesystem::remove(watch->trigger, error)) return G_SOURCE_CONTINUE;
        watch->application->request_restart();
        return G_SOURCE_REMOVE;
      },
      new Watch{&application, std::move(trigger)}, [](gpointer data) { delete static_cast<Watch*>(data); });
}

}  // namespace norvane_desktop::bridge::restart
