#include "norvane/host_effects/testing/children.hpp"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace norvane_desktop_host_effects::testing {

std::set<pid_t> unreaped_children() {
  std::set<pid_t> children;
  std::error_code error;
  for (std::filesystem::directory_iterator entry("/proc", error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string name = entry->path().filename();
    if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string stat;
    std::getline(std::ifstream(entry->path() / "stat"), stat);
    // "pid (command) state ppid …": the command may hold spaces and parentheses, so the fields after it are
    // read from its last closing parenthesis on.
    const std::size_t command_end = stat.rfind(')');
    if (command_end == std::string::npos) continue;
    std::istringstream fields(stat.substr(command_end + 1));
    char state = 0;
    pid_t parent = 0;
    if (fields >> state >> parent && parent == ::getpid()) children.insert(std::stoi(name));
  }
  return children;
}

}  // namespace norvane_desktop_host_effects::testing
