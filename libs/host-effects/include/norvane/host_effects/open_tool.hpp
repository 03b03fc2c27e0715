#pragma once

#include <string>
#include <string_view>

// The system's opener: links go to the user's browser and folders to the file manager. It is found by name
// on PATH and started with exactly one argument, never through a shell; nobody waits for it to finish.
namespace norvane_desktop_host_effects::open_tool {

inline constexpr std::string_view program = "xdg-open";

// Starts the opener with `target` as its only argument; false when it could not be started. Its exit
// status is never looked at.
bool start(const std::string& target);

}  // namespace norvane_desktop_host_effects::open_tool
