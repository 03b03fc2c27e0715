/*
 * Manages the command entry of the app: a symbolic link in the user's home that leads to the
 * program inside an installed copy. The inspection only reads, and both installing and removing
 * start from its result and return a fresh one after a change. A link counts as the app's own by
 * the shape and folder of its target, and anything else at that path is a conflict that is left
 * alone. The functions for the current process first gather home, program, application folders and
 * search path, then pass them on. Failures come back as fixed texts.
 */
#include "norvane/desktop/cli_entry.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "norvane/desktop/random_id.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/host_effects/host_tools/platform.hpp"
#include "norvane/platform/durable.hpp"
#include "norvane/platform/file_descriptor.hpp"

namespace norvane_desktop::cli_entry {

NORVANE_JSON_DEFINE(CliEntryState);
NORVANE_JSON_DEFINE(CliEntryView);

namespace {

using norvane_desktop_host_effects::host_tools::build_layout;
using norvane_platform::FileDescriptor;

constexpr char program_name[] = "norvane";
// The inspection uses this joined path, while installing walks the same folders one name at a
// time, as the constant below and then "bin". The two must change together, or a link would be
// made in one place and looked for in another.
constexpr char entry_directory_name[] = ".local/bin";
constexpr char local_directory_name[] = ".local";

// A trailing slash yields an empty last part, which is dropped: "/a/b/" and "/a/b" both give "/",
// "a", "b". The root stays as a part of its own; "." and ".." are kept as written.
std::vector<fs::path> components(const fs::path& path) {
  std::vector<fs::path> parts;
  for (const auto& part : path) {
    if (!part.empty()) parts.push_back(part);
  }
  return parts;
}

fs::path entry_directory(const fs::path& home) {
  return home / entry_directory_name;
}
fs::path entry_path(const fs::path& home) {
  return entry_directory(home) / program_name;
}

// The copy must lie directly in one of the two folders; one a level deeper does not count.
bool in_an_application_folder(const fs::path& bundle, const Folders& folders) {
  const fs::path parent = bundle.parent_path();
  return same_path(parent, folders[0]) || same_path(parent, folders[1]);
}

// The link's target as written; none when it cannot be read (also when it is no link).
std::optional<fs::path> link_target(const fs::path& link) {
  std::error_code error;
  fs::path target = fs::read_symlink(link, error);
  if (error) return std::nullopt;
  return target;
}

// The same for the entry `name` of an open folder.
std::optional<fs::path> link_target_at(int folder, const char* name) {
  std::array<char, 4096> target{};
  const ssize_t length = ::readlinkat(folder, name, target.data(), target.size());
  // The call cuts a long target without an error, so a completely filled buffer may hold only part
  // of it and counts as unreadable.
  if (length < 0 || static_cast<std::size_t>(length) == target.size()) return std::nullopt;
  return fs::path(std::string(target.data(), static_cast<std::size_t>(length)));
}

// Follows every link on the way and needs the whole path to exist, so a dangling link gives none.
std::optional<fs::path> resolved_path(const fs::path& path) {
  std::error_code error;
  fs::path resolved = fs::canonical(path, error);
  if (error) return std::nullopt;
  return resolved;
}

// Empty elements are kept: "/a::/b" gives "/a", "" and "/b". An unset value gives no element at
// all.
std::vector<std::string> path_elements(const std::optional<std::string>& value) {
  std::vector<std::string> elements;
  if (!value) return elements;
  std::string_view rest = *value;
  for (;;) {
    const std::size_t colon = rest.find(':');
    elements.emplace_back(rest.substr(0, colon));
    if (colon == std::string_view::npos) break;
    rest.remove_prefix(colon + 1);
  }
  return elements;
}

}  // namespace

CliEntryView view_of(CliEntryStatus status, bool daemon_available) {
  return CliEntryView{.state = status.state,
                      .entry_path = std::move(status.entry_path),
                      .app_cli_path = std::move(status.app_cli_path),
                      .path_contains_entry_directory = status.path_contains_entry_directory,
                      .resolved_command = std::move(status.resolved_command),
                      .command_resolves_to_app_cli = status.command_resolves_to_app_cli,
                      .daemon_available = daemon_available};
}

// Compares names only and does not ask the file system, so it works for paths that do not exist.
// Two different paths to one folder through a link are not the same here.
bool same_path(const fs::path& a, const fs::path& b) {
  if (a.is_absolute() != b.is_absolute()) return false;
  return components(a) == components(b);
}

std::expected<fs::path, std::string> absolute_home() {
  const char* home = std::getenv("HOME");
  if (home == nullptr || !fs::path(home).is_absolute()) return std::unexpected(std::string(home_invalid));
  return fs::path(home);
}

// Matches the end of the path against the layout's shape and returns the path down to the first
// matching name. With a shape of three names x/y/z, "/opt/x/y/z" has five parts with the root, the
// match starts at part 2, and the result is "/opt/x".
std::optional<fs::path> app_bundle_for_cli(const fs::path& program) {
  // The owned target's shape below an application folder: the copy's name, then the program inside it.
  const std::vector<fs::path> shape = components(build_layout.link_target(fs::path()));
  const std::vector<fs::path> parts = components(program);
  // The size check must come before the subtraction below, which would wrap around for a path
  // shorter than the shape.
  if (shape.empty() || parts.size() < shape.size() || !program.is_absolute()) return std::nullopt;
  const std::size_t first = parts.size() - shape.size();
  for (std::size_t index = 0; index < shape.size(); ++index) {
    if (parts[first + index] != shape[index]) return std::nullopt;
  }
  fs::path bundle = program.root_path();
  for (std::size_t index = 0; index <= first; ++index) bundle /= parts[index];
  return bundle;
}

// Returns the program's path with all links resolved, not the path given. Shape and folder are
// judged on the resolved path, so a link inside an application folder that leads out of it is
// refused.
std::expected<fs::path, std::string> validate_app_cli(const fs::path& program, const Folders& folders) {
  const auto refused = std::unexpected(std::string(app_not_installed));
  if (!program.is_absolute()) return refused;
  auto resolved = resolved_path(program);
  if (!resolved) return refused;
  struct stat status {};
  if (::stat(resolved->c_str(), &status) != 0 || !S_ISREG(status.st_mode) ||
      (status.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) == 0) {
    return refused;
  }
  const auto bundle = app_bundle_for_cli(*resolved);
  if (!bundle || !in_an_application_folder(*bundle, folders)) return refused;
  return std::move(*resolved);
}

// Judges only the text of the target, which need not exist. A link to a copy that has since been
// deleted is therefore still owned, and can be replaced or removed.
bool owned_link_target(const fs::path& target, const Folders& folders) {
  if (!target.is_absolute()) return false;
  const auto bundle = app_bundle_for_cli(target);
  return bundle && in_an_application_folder(*bundle, folders);
}

namespace {

// The directory `name` of the open folder `parent`, as it is or made (0755) when missing, open for reading; a
// link or anything but a private directory of the user's there is unsafe. What is judged is what was opened.
std::expected<FileDescriptor, std::string> ensure_owned_directory(int parent, const char* name) {
  const auto unsafe = std::unexpected(std::string(directory_unsafe));
  struct stat status {};
  bool made = false;
  if (::fstatat(parent, name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno != ENOENT) return std::unexpected(std::string(directory_unavailable));
    // Made closed to other users at first; the wider mode follows once the opened folder is known
    // to be the user's.
    made = ::mkdirat(parent, name, 0700) == 0;
    // When another process makes the folder in between, it is treated like one found there: its
    // mode is left alone and it must pass the same checks.
    if (!made && errno != EEXIST) return std::unexpected(std::string(directory_unavailable));
  }
  FileDescriptor directory(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!directory.valid())
    return errno == ENOENT ? std::unexpected(std::string(directory_unavailable)) : unsafe;
  if (::fstat(directory.get(), &status) != 0) return std::unexpected(std::string(directory_unavailable));
  // Made just now: it gets the usual mode of a folder of programs.
  if (made && status.st_uid == ::geteuid()) {
    // Set on the open folder, so the result is exactly 0755 whatever the process's umask.
    if (::fchmod(directory.get(), 0755) != 0) return std::unexpected(std::string(directory_unavailable));
    // Keeps the status read earlier in step with the new mode: the type bits stay and 0700 becomes
    // 0755, which is what the check below sees.
    status.st_mode = (status.st_mode & ~07777) | 0755;
  }
  // A folder another user owns or may write into lets that user put a program of theirs where the link is.
  const bool private_folder = status.st_uid == ::geteuid() && (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
  if (!private_folder) return unsafe;
  return directory;
}

// The entry directory, reached a name at a time from the home (see `durable::resolve`), open for reading.
std::expected<FileDescriptor, std::string> open_entry_directory(const fs::path& home) {
  auto folder = norvane_platform::durable::open_folder(home);
  if (!folder) {
    return folder.error().kind() == norvane_platform::IoErrorKind::UntrustedLink
               ? std::unexpected(std::string(directory_unsafe))
               : std::unexpected(std::string(directory_unavailable));
  }
  auto local = ensure_owned_directory(folder->get(), local_directory_name);
  // The outer folder has to pass before anything is made or opened inside it.
  if (!local) return local;
  return ensure_owned_directory(local->get(), "bin");
}

}  // namespace

std::expected<CliEntryStatus, std::string> inspect(const fs::path& home, const fs::path& program,
                                                   const Folders& folders,
                                                   const std::optional<std::string>& path_value) {
  if (!home.is_absolute()) return std::unexpected(std::string(home_invalid));
  CliEntryStatus status;
  const fs::path link = entry_path(home);
  status.entry_path = link.string();
  std::optional<fs::path> app_cli;
  // A program that does not validate is no error here: the application's path stays empty, and an
  // owned link is then reported as broken.
  if (auto valid = validate_app_cli(program, folders)) app_cli = std::move(*valid);
  if (app_cli) status.app_cli_path = app_cli->string();

  struct stat found {};
  // Looks at the link itself, so a dangling link is found and not taken for a missing entry.
  if (::lstat(link.c_str(), &found) != 0) {
    if (errno != ENOENT) return std::unexpected(std::string(entry_unavailable));
    status.state = CliEntryState::missing;
  } else if (!S_ISLNK(found.st_mode)) {
    status.state = CliEntryState::conflict;
  } else {
    const auto target = link_target(link);
    if (!target) return std::unexpected(std::string(entry_unavailable));
    // Ownership is decided before the link is followed: a working link to some other program is a
    // conflict, not a broken entry.
    if (!owned_link_target(*target, folders)) {
      status.state = CliEntryState::conflict;
    } else {
      const auto resolved = resolved_path(link);
      // Broken covers a target that no longer exists, a link to another installed copy, and a
      // program that did not validate.
      status.state =
          resolved && app_cli && *resolved == *app_cli ? CliEntryState::valid : CliEntryState::broken;
    }
  }

  const fs::path directory = entry_directory(home);
  for (const std::string& element : path_elements(path_value)) {
    if (same_path(element, directory)) status.path_contains_entry_directory = true;
  }
  // The first element holding an entry of this name decides, as in a command lookup. If "/usr/bin"
  // comes before the entry directory and holds another program of that name, the command does not
  // resolve to the app even though the entry is valid.
  for (const std::string& element : path_elements(path_value)) {
    const fs::path candidate = fs::path(element) / program_name;
    struct stat any {};
    if (::lstat(candidate.c_str(), &any) != 0) continue;
    status.resolved_command = candidate.string();
    const auto resolved = resolved_path(candidate);
    status.command_resolves_to_app_cli = app_cli && resolved && *resolved == *app_cli;
    break;
  }
  return status;
}

// Only a missing or broken entry leads to a change; a valid one is returned as it is, before any
// folder is opened or made.
std::expected<CliEntryStatus, std::string> install(const Preparation& preparation) {
  auto program = validate_app_cli(preparation.program, preparation.folders);
  if (!program) return std::unexpected(std::move(program).error());
  auto before = inspect(preparation.home, *program, preparation.folders, preparation.path_value);
  if (!before) return before;
  if (before->state == CliEntryState::valid) return before;
  if (before->state == CliEntryState::conflict) return std::unexpected(std::string(entry_conflict));

  // The link is made and renamed in the entry directory that was checked, whatever is renamed on the way.
  auto directory = open_entry_directory(preparation.home);
  if (!directory) return std::unexpected(std::move(directory).error());

  // The link path may have changed since the inspection: only an owned link may be replaced.
  struct stat found {};
  if (::fstatat(directory->get(), program_name, &found, AT_SYMLINK_NOFOLLOW) == 0) {
    const auto target = link_target_at(directory->get(), program_name);
    if (!target || !owned_link_target(*target, preparation.folders)) {
      return std::unexpected(std::string(entry_conflict));
    }
  }

  auto id = random_id();
  if (!id) return std::unexpected(std::move(id).error());
  const std::string temporary = ".norvane-" + *id + ".tmp";
  // A link cannot be made over an existing name, so it is made under a temporary one and then
  // renamed. The rename replaces an old link in one step, with no moment in which the command is
  // absent.
  if (::symlinkat(program->c_str(), directory->get(), temporary.c_str()) != 0)
    return std::unexpected(std::string(install_failed));
  if (::renameat(directory->get(), temporary.c_str(), directory->get(), program_name) != 0) {
    ::unlinkat(directory->get(), temporary.c_str(), 0);
    return std::unexpected(std::string(install_failed));
  }

  // Success is judged by a new inspection through the home path, not by the calls having worked:
  // the entry must now lead to this very program.
  auto after = inspect(preparation.home, *program, preparation.folders, preparation.path_value);
  if (!after) return after;
  if (after->state != CliEntryState::valid) return std::unexpected(std::string(install_failed));
  return after;
}

// The program is not validated first, so a link left by a deleted copy can still be removed. A
// missing entry counts as success.
std::expected<CliEntryStatus, std::string> remove(const Preparation& preparation) {
  auto before = inspect(preparation.home, preparation.program, preparation.folders, preparation.path_value);
  if (!before) return before;
  if (before->state == CliEntryState::missing) return before;
  if (before->state == CliEntryState::conflict) return std::unexpected(std::string(entry_conflict));

  const fs::path link = entry_path(preparation.home);
  const auto target = link_target(link);
  if (!target || !owned_link_target(*target, preparation.folders)) {
    return std::unexpected(std::string(entry_conflict));
  }
  // Removes the link and not the program it leads to; the folders around it stay.
  if (::unlink(link.c_str()) != 0) return std::unexpected(std::string(remove_failed));
  return inspect(preparation.home, preparation.program, preparation.folders, preparation.path_value);
}

std::expected<Preparation, std::string> prepare_current() {
  auto home = absolute_home();
  if (!home) return std::unexpected(std::move(home).error());
  std::error_code error;
  // The kernel's link names the running executable. The entry's target is the program named
  // "norvane" in the same folder, whichever executable is running.
  const fs::path executable = fs::read_symlink("/proc/self/exe", error);
  if (error || !executable.is_absolute()) return std::unexpected(std::string(app_unavailable));
  const char* path_value = std::getenv("PATH");
  return Preparation{
      .home = *home,
      .program = executable.parent_path() / program_name,
      .folders = build_layout.application_folders({.root = "/", .home = *home}),
      .path_value = path_value == nullptr ? std::nullopt : std::optional<std::string>(path_value),
  };
}

// Like the two functions below, it gathers the preparation anew on each call, and a failure there
// returns before the entry is looked at.
std::expected<CliEntryStatus, std::string> inspect_current() {
  auto preparation = prepare_current();
  if (!preparation) return std::unexpected(std::move(preparation).error());
  return inspect(preparation->home, preparation->program, preparation->folders, preparation->path_value);
}

std::expected<CliEntryStatus, std::string> install_current() {
  auto preparation = prepare_current();
  if (!preparation) return std::unexpected(std::move(preparation).error());
  return install(*preparation);
}

std::expected<CliEntryStatus, std::string> remove_current() {
  auto preparation = prepare_current();
  if (!preparation) return std::unexpected(std::move(preparation).error());
  return remove(*preparation);
}

}  // namespace norvane_desktop::cli_entry
