#pragma once

#include <sys/types.h>

#include <set>

namespace norvane_desktop_host_effects::testing {

// The processes this one started that are still there, running or ended but not yet reaped. Code that kills
// and reaps what it started leaves none of them behind, however far each had got before the kill.
std::set<pid_t> unreaped_children();

}  // namespace norvane_desktop_host_effects::testing
