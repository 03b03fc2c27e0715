#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "norvane/domain/json/codec/declare.hpp"

// The command-line link: one symbolic link, `.local/bin/norvane` in the user's home, to the command-line
// program of an installed copy of the application. Only a link whose target is that program in one of
// the two application folders is ever replaced or removed; anything else at the link path is left alone.
// Every failure is a code text.
namespace norvane_desktop::cli_entry {

namespace codec = norvane_domain::json::codec;
namespace fs = std::filesystem;

inline constexpr char home_invalid[] = "CLI_ENTRY_HOME_INVALID";
inline constexpr char app_unavailable[] = "CLI_ENTRY_APP_UNAVAILABLE";
inline constexpr char entry_unavailable[] = "CLI_ENTRY_UNAVAILABLE";
inline constexpr char app_not_installed[] = "CLI_ENTRY_APP_NOT_INSTALLED";
inline constexpr char entry_conflict[] = "CLI_ENTRY_CONFLICT";
inline constexpr char directory_unsafe[] = "CLI_ENTRY_DIRECTORY_UNSAFE";
inline constexpr char directory_unavailable[] = "CLI_ENTRY_DIRECTORY_UNAVAILABLE";
inline constexpr char install_failed[] = "CLI_ENTRY_INSTALL_FAILED";
inline constexpr char remove_failed[] = "CLI_ENTRY_REMOVE_FAILED";

// The system's application folder, then the user's.
using Folders = std::array<fs::path, 2>;

enum class CliEntryState : std::uint8_t { missing, valid, broken, conflict };
NORVANE_JSON_ENUM(CliEntryState, "CliEntryState", codec::strings_only, {CliEntryState::missing, "missing"},
                  {CliEntryState::valid, "valid"}, {CliEntryState::broken, "broken"},
                  {CliEntryState::conflict, "conflict"});

struct CliEntryStatus {
  CliEntryState state = CliEntryState::missing;
  std::string entry_path;
  // The installed program's canonical path; none when the running copy is not installed.
  std::optional<std::string> app_cli_path;
  bool path_contains_entry_directory = false;
  // The first "norvane" on PATH, in whatever form it exists.
  std::optional<std::string> resolved_command;
  bool command_resolves_to_app_cli = false;
};

// The status with whether a session is in the slot: what the three commands answer.
struct CliEntryView {
  CliEntryState state = CliEntryState::missing;
  std::string entry_path;
  std::optional<std::string> app_cli_path;
  bool path_contains_entry_directory = false;
  std::optional<std::string> resolved_command;
  bool command_resolves_to_app_cli = false;
  bool daemon_available = false;
};
NORVANE_JSON_RECORD(CliEntryView, "CliEntryView", codec::strict, codec::field("state", &CliEntryView::state),
                    codec::field("entry_path", &CliEntryView::entry_path),
                    codec::field("app_cli_path", &CliEntryView::app_cli_path).write_null(),
                    codec::field("path_contains_entry_directory",
                                 &CliEntryView::path_contains_entry_directory),
                    codec::field("resolved_command", &CliEntryView::resolved_command).write_null(),
                    codec::field("command_resolves_to_app_cli", &CliEntryView::command_resolves_to_app_cli),
                    codec::field("daemon_available", &CliEntryView::daemon_available));

CliEntryView view_of(CliEntryStatus status, bool daemon_available);

// Two paths name the same place when their components are equal, empty ones (a trailing or repeated
// separator) left out; nothing is resolved.
bool same_path(const fs::path& a, const fs::path& b);

// HOME when it is set and absolute.
std::expected<fs::path, std::string> absolute_home();
// The installed copy the program lies in, by the shape of its path alone.
std::optional<fs::path> app_bundle_for_cli(const fs::path& program);
// The program's canonical path when it is an executable regular file of a copy in one of the folders.
std::expected<fs::path, std::string> validate_app_cli(const fs::path& program, const Folders& folders);
// Whether a link's target, as read, is the program of a copy in one of the folders (never a relative one).
bool owned_link_target(const fs::path& target, const Folders& folders);

// What one inspection, install or removal works from.
struct Preparation {
  fs::path home;
  fs::path program;
  Folders folders;
  std::optional<std::string> path_value;
};

std::expected<CliEntryStatus, std::string> inspect(const fs::path& home, const fs::path& program,
                                                   const Folders& folders,
                                                   const std::optional<std::string>& path_value);
// Makes or repairs the link to the preparation's program.
std::expected<CliEntryStatus, std::string> install(const Preparation& preparation);
// Removes an owned link, never its target.
std::expected<CliEntryStatus, std::string> remove(const Preparation& preparation);

// The running application's preparation: HOME, the program beside the running executable, the
// platform's application folders and PATH.
std::expected<Preparation, std::string> prepare_current();
std::expected<CliEntryStatus, std::string> inspect_current();
std::expected<CliEntryStatus, std::string> install_current();
std::expected<CliEntryStatus, std::string> remove_current();

}  // namespace norvane_desktop::cli_entry
