#pragma once

#include <expected>
#include <filesystem>
#include <string_view>

#include "norvane/host_effects/host_tools.hpp"
#include "norvane/host_effects/workspace.hpp"

// The Codex instance's launch as a macOS application bundle: the bundle found through the workspace, its
// engine inside it, and the launch left to the system's launcher through the host tools.
namespace norvane_desktop_host_effects::codex_instance {

// The engine's place inside the bundle.
inline constexpr std::string_view bundle_engine = "Contents/Resources/codex-cli/bin/codex";

// Fails with CODEX_DESKTOP_NOT_INSTALLED when the workspace knows no Codex application, its bundle path is
// not absolute or the engine is not a file inside it, and with CODEX_DESKTOP_LAUNCH_FAILED when the
// launcher could not be started, failed or did not end within the tools' limit.
std::expected<void, std::string_view> launch_bundle(const std::filesystem::path& codex_home,
                                                    const std::filesystem::path& user_data,
                                                    const workspace::Lookup& lookup,
                                                    host_tools::HostTools& tools);

}  // namespace norvane_desktop_host_effects::codex_instance
