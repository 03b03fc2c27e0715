#pragma once

#include <expected>
#include <filesystem>
#include <memory>
#include <string>

#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"

// The session start the desktop runs: adopt or spawn the daemon "norvaned" beside the running executable,
// then make the product session over its control client with the desktop as trusted authority.
namespace norvane_desktop::bootstrap::resident_session {

// The product session over a started resident; dropping it stops a daemon this process spawned.
std::unique_ptr<lifecycle::startup::Session> session_from_resident(bootstrap::Resident resident);

// A start for the session slot. Fails with "DAEMON_BINARY_UNAVAILABLE" when the running executable cannot
// be found, otherwise as the resident start does.
lifecycle::startup::StartResult start_beside_self(lifecycle::startup::StartArguments& arguments);

// The same start with the daemon executable given.
lifecycle::startup::StartResult start_with_daemon(lifecycle::startup::StartArguments& arguments, const std::filesystem::path& daemon);

}  // namespace norvane_desktop::bootstrap::resident_session
