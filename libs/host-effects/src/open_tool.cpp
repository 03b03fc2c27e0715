#include "norvane/host_effects/open_tool.hpp"

#include "norvane/host_effects/child_process.hpp"

namespace norvane_desktop_host_effects::open_tool {

bool start(const std::string& target) {
  // Detached: the opener runs in a session of its own and is reaped by the system, so the wait covers
  // only whether it started.
  child_process::Command command{.program = std::string(program), .arguments = {target}, .environment = {},
                                 .detached = true};
  auto started = child_process::run(command, child_process::Limits{.timeout = std::chrono::seconds(10),
                                                                    .poll = std::chrono::milliseconds(5)});
  return started && *started == 0;
}

}  // namespace norvane_desktop_host_effects::open_tool
