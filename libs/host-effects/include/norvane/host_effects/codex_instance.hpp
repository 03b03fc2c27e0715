#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string_view>

#include "norvane/application_api/agent_discovery/codex_desktop.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/host_effects/workspace.hpp"
#include "norvane/platform/io_error.hpp"

// A separate instance of the Codex desktop app, with its own Codex home and user data beside the user's
// own Codex home, whose skills it shares through links.
namespace norvane_desktop_host_effects::codex_instance {

inline constexpr std::string_view prepare_failed = "CODEX_DESKTOP_PREPARE_FAILED";
inline constexpr std::string_view not_installed = "CODEX_DESKTOP_NOT_INSTALLED";
inline constexpr std::string_view launch_failed = "CODEX_DESKTOP_LAUNCH_FAILED";
inline constexpr std::uint64_t manifest_limit = 1048576;

struct InstancePaths {
  std::filesystem::path codex_home;
  std::filesystem::path user_data;
  std::filesystem::path source_codex_home;
  std::filesystem::path shared_skills;
};

struct SharedCodexSkills {
  std::uint64_t linked = 0;
  std::uint64_t conflicts = 0;
  friend bool operator==(const SharedCodexSkills&, const SharedCodexSkills&) = default;
};

// The paths of the view the daemon's agent discovery reports, taken as they are: checking them is the
// preparation's work, so a view no launch can use still converts.
InstancePaths instance_paths(const norvane_application_api::agent_discovery::CodexDesktopInstanceViewV1& view);

// Checks the layout, makes the instance's directories private and links the user's skills into it. One
// preparation runs at a time in the process. Callers answer every error with CODEX_DESKTOP_PREPARE_FAILED.
std::expected<SharedCodexSkills, norvane_platform::IoError> prepare_codex_instance(const InstancePaths& paths);

// The Codex app's executable started as that instance, in a session of its own.
child_process::Command launch_command(const std::filesystem::path& executable, const std::filesystem::path& codex_home,
                                      const std::filesystem::path& user_data);

// Starts the Codex app as that instance. Fails with CODEX_DESKTOP_NOT_INSTALLED or
// CODEX_DESKTOP_LAUNCH_FAILED.
std::expected<void, std::string_view> launch(const std::filesystem::path& codex_home,
                                             const std::filesystem::path& user_data,
                                             const workspace::Lookup& lookup,
                                             const child_process::Limits& limits = {});

// The Codex app's command-line engine: the configured path, else the one inside the app's installation
// (not checked), or none without the app.
std::optional<std::filesystem::path> codex_desktop_engine(const workspace::Lookup& lookup);

}  // namespace norvane_desktop_host_effects::codex_instance

namespace norvane_desktop_host_effects {

std::expected<void, std::string_view> launch_codex_instance(const std::filesystem::path& codex_home,
                                                            const std::filesystem::path& user_data);
std::optional<std::filesystem::path> codex_desktop_engine();

}  // namespace norvane_desktop_host_effects
