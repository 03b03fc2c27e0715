#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string_view>

// The main application's login item: an XDG autostart entry named after the application's identifier.
namespace norvane_desktop_host_effects::login_item {

inline constexpr std::string_view identifier = "ai.norvane.desktop";

enum class LoginItemStatus : unsigned char {
  not_registered = 0,
  enabled = 1,
  requires_approval = 2,  // the entry is there but the user turned it off
  not_found = 3,
  unknown = 4,            // something at the entry's place that is no readable entry
};

enum class LoginItemError { not_bundled, register_failed, unregister_failed };

// The formal installation an executable belongs to: "<prefix>/bin/<name>" whose prefix holds
// "share/applications/ai.norvane.desktop.desktop". A build tree has none. Returns the prefix.
std::optional<std::filesystem::path> own_bundle(const std::filesystem::path& executable);
// The running executable's installation.
std::optional<std::filesystem::path> own_bundle();

// The installed tree an executable runs from: once made canonical, it is "bin/norvane-desktop" of a
// tree named "norvane" that lies directly in one of the application folders (compared component by
// component with the canonical folder) and holds the menu entry above. Returns the tree.
std::optional<std::filesystem::path> installed_tree(const std::filesystem::path& executable,
                                                    std::span<const std::filesystem::path> application_folders);

struct Host {
  std::filesystem::path executable;
  std::filesystem::path config_home;  // $XDG_CONFIG_HOME, or ~/.config

  static Host current();
  std::filesystem::path autostart_entry() const;
};

std::expected<LoginItemStatus, LoginItemError> status(const Host& host);
// The status read right after registering.
std::expected<LoginItemStatus, LoginItemError> register_item(const Host& host);
std::expected<void, LoginItemError> unregister_item(const Host& host);
// An enabled entry that starts this executable without "--background" (as older builds wrote it, which
// opened the window at every login) is written again as a login start. Anything else is left as it is: a
// turned-off entry stays off, and an entry for another program or with other arguments is the user's.
// True when the entry was written again.
std::expected<bool, LoginItemError> bring_up_to_date(const Host& host);

}  // namespace norvane_desktop_host_effects::login_item

namespace norvane_desktop_host_effects {

std::expected<bool, login_item::LoginItemError> bring_main_app_login_item_up_to_date();

}  // namespace norvane_desktop_host_effects
