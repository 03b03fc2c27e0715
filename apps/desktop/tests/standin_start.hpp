#pragma once

// The resident start of the command tests: the desktop's own start, spawning the stand-in daemon built beside
// the tests.

#include <expected>
#include <filesystem>
#include <optional>
#include <utility>

#include "desktop_test_support.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bridge/resident_session.hpp"
#include "norvane/desktop/bridge/startup.hpp"

namespace norvane_desktop::testing {

inline bridge::startup::ResidentStart standin_start() {
  return [](bridge::startup::StartArguments& arguments) -> bridge::startup::StartResult {
    auto resident = bootstrap::open_resident(*arguments.root, standin, arguments.exit_requested,
                                             native_diagnostics::NativeDiagnostics{}, std::nullopt);
    if (!resident) return std::unexpected(resident.error());
    return bridge::resident_session::session_from_resident(std::move(*resident));
  };
}

}  // namespace norvane_desktop::testing
