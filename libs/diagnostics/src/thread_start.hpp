#pragma once

#include <functional>
#include <string_view>

namespace norvane_diagnostics::detail {

// Starts a thread that is never joined; it signals its own end. Linux keeps at most 15 bytes of a thread's
// name, so longer names are cut; a name that cannot be set leaves the thread unnamed but running. False
// when the thread could not be started.
bool start_detached(std::string_view name, std::function<void()> body);

}  // namespace norvane_diagnostics::detail
