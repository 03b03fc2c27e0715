#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>

#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/host_runtime/update/desktop_package.hpp"
#include "norvane/host_runtime/update/releases.hpp"

// The handoff of a staged update to the update helper: a second run of this executable that swaps the
// installed copy for the staged one once this process has exited. The two processes share nothing but the
// install directory, whose small files are each written once and never replaced, and this process's id.
namespace norvane_desktop::updates {
struct PreparedUpdate;
}  // namespace norvane_desktop::updates

namespace norvane_desktop::updates::installer {

namespace codec = norvane_domain::json::codec;
using norvane_host_runtime::desktop_package::DesktopPackageIdentity;
using norvane_host_runtime::releases::DesktopRelease;

template <class T>
using Result = std::expected<T, std::string>;

inline constexpr std::string_view write_failed = "UPGRADE_INSTALLER_WRITE_FAILED";
inline constexpr std::string_view app_path_invalid = "UPGRADE_APP_PATH_INVALID";

// The files of an install directory.
inline constexpr std::string_view handoff_file = "handoff.json";
inline constexpr std::string_view log_file = "installer.log";
inline constexpr std::string_view started_file = "started";
inline constexpr std::string_view decision_file = "decision";
inline constexpr std::string_view failed_file = "failed.json";
inline constexpr std::string_view installed_file = "installed.json";
// An install directory is this prefix and a fresh random identifier, inside the update's staging directory.
inline constexpr std::string_view install_directory_prefix = "install-";

// What the helper writes to `started` once it has accepted the handoff (37 bytes), and the two decisions
// the desktop writes to `decision` (45 bytes each).
inline constexpr std::string_view started_line = "norvane.upgrade-installer-started/v1\n";
inline constexpr std::string_view commit_decision = "norvane.upgrade-installer-decision/v1\ncommit\n";
inline constexpr std::string_view cancel_decision = "norvane.upgrade-installer-decision/v1\ncancel\n";

inline constexpr std::string_view handoff_schema = "norvane.desktop-upgrade-handoff/v1";

// What hands a staged copy to the update helper. Paths are UTF-8 texts. Read with codec::from_text, which
// refuses any other member and a repeated one, and also takes the nine values as an array in this order.
struct Handoff {
  std::string schema;
  // The desktop process that wrote the record; never 0.
  std::uint32_t parent_pid = 0;
  std::string data_root;
  // The installed copy being replaced (the one the desktop runs from), the verified new copy in its staging
  // folder beside it, and where the installed copy is moved to.
  std::string current;
  std::string staged;
  std::string previous;
  DesktopRelease release;
  // Both copies as verified when the update was prepared.
  DesktopPackageIdentity old_identity;
  DesktopPackageIdentity new_identity;

  friend bool operator==(const Handoff&, const Handoff&) = default;
};
NORVANE_JSON_RECORD(Handoff, "Handoff", codec::strict, codec::field("schema", &Handoff::schema),
                    codec::field("parent_pid", &Handoff::parent_pid),
                    codec::field("data_root", &Handoff::data_root),
                    codec::field("current", &Handoff::current), codec::field("staged", &Handoff::staged),
                    codec::field("previous", &Handoff::previous), codec::field("release", &Handoff::release),
                    codec::field("old_identity", &Handoff::old_identity),
                    codec::field("new_identity", &Handoff::new_identity));

// The record as compact JSON without a newline; write_failed when a path is not UTF-8.
Result<std::string> handoff_text(const Handoff& handoff);

// Puts `bytes` at `target` once: nothing may exist there, and nothing that appears there meanwhile is
// replaced. The bytes go to a fresh ".marker-<random id>.tmp" (0600) beside the target, are synced, and
// the file is renamed into place, after which the directory is synced. write_failed on any failure (the
// temporary name is removed then), or the code of the random source.
Result<void> write_private(const std::filesystem::path& target, std::string_view bytes);

// Readies the handoff of a staged update: the staged daemon's preflight must accept the data root's
// storage (its code otherwise), then a new private "install-<random id>" directory in the update's staging
// directory receives `handoff.json`. Returns that file's path. The preflight, random source and private
// directory codes are passed on as they are; app_path_invalid when the installed copy has no parent.
Result<std::filesystem::path> prepare(const std::filesystem::path& data_root, const PreparedUpdate& prepared,
                                      const norvane_desktop_host_effects::host_tools::PlatformLayout& layout =
                                          norvane_desktop_host_effects::host_tools::build_layout);

}  // namespace norvane_desktop::updates::installer
