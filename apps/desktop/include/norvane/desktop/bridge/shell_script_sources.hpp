#pragma once

#include <span>

namespace norvane_desktop::bridge {

// The shell's page scripts as the front end's build made them (frontend/src/shell-scripts), each one
// self-contained function built into the executable: the page's half of the command bridge, the bridge's
// half in the shell's own world, and the plug-in helpers. Each reads the parameters the shell defines
// around it as `shellParameters`.
std::span<const unsigned char> page_bridge_script_js();
std::span<const unsigned char> bridge_world_script_js();
std::span<const unsigned char> plugins_script_js();

}  // namespace norvane_desktop::bridge
