#include "norvane/host_effects/testing/children.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace norvane_desktop_host_effects::testing {

namespace {

struct Child {
  pid_t process = 0;
  char state = 0;
  std::string command;
};

// The processes whose parent is this one, with their state and command name.
std::vector<Child> children() {
  std::vector<Child> found;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    std::getline(std::ifstream(entry->path() / "stat"), stat);
    // "pid (command) state ppid …": the command may hold spaces and parentheses, so the fields after it are
    // read from its last closing parenthesis on.
    const std::size_t command_start = stat.find('(');
    const std::size_t command_end = stat.rfind(')');
    if (command_start == std::string::npos || command_end == std::string::npos || command_end < command_start) continue;
    std::istringstream fields(stat.substr(command_end + 1));
    Child child{std::stoi(name), 0, stat.substr(command_start + 1, command_end - command_start - 1)};
    pid_t parent = 0;
    if (fields >> child.state >> parent && parent == ::getpid()) found.push_back(std::move(child));
  }
  return found;
}

}  // namespace

std::set<pid_t> unreaped_children() {
  std::set<pid_t> found;
  for (const Child& child : children()) found.insert(child.process);
  return found;
}

std::set<pid_t> running_children_named(std::string_view name) {
  std::set<pid_t> found;
  for (const Child& child : children()) {
    if (child.state != 'Z' && child.command == name) found.insert(child.process);
  }
  return found;
}

}  // namespace norvane_desktop_host_effects::testing
