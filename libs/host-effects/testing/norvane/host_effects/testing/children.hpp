#pragma once

#include <sys/types.h>

#include <set>
#include <string_view>

namespace norvane_desktop_host_effects::testing {

// The processes this one started that are still there, running or ended but not yet reaped. Code that kills
// and reaps what it started leaves none of them behind, however far each had got before the kill.
std::set<pid_t> unreaped_children();

// The processes this one started that still run the program `name` (a script by its file's name): none once
// every such start has run to its end.
std::set<pid_t> running_children_named(std::string_view name);

}  // namespace norvane_desktop_host_effects::testing
