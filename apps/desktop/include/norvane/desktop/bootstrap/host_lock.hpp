#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/platform/file_descriptor.hpp"

// One desktop process at a time serves a data root: it holds an exclusive advisory lock on "desktop.lock"
// in the root for as long as it keeps the returned file open. The directories the desktop prepares for
// itself and for the daemon are private: owned by us, owner-only, never reached through a symbolic link.
namespace norvane_desktop::bootstrap {

inline constexpr char host_lock_name[] = "desktop.lock";

// The open, locked "desktop.lock" of the root (a one-link regular file, created 0600, never truncated on
// open). Closing it frees the lock. Failure codes: those of `private_dir`, "DATA_FOLDER_READ_ONLY" on a file
// system mounted read-only, "DATA_DISK_FULL" when the file cannot be made for want of space,
// "RESIDENT_LOCK_UNAVAILABLE", "RESIDENT_LOCK_INVALID", and "DESKTOP_ALREADY_RUNNING" only when another open
// file holds the lock.
std::expected<norvane_platform::FileDescriptor, StartFailureKind> acquire_host_lock(const std::filesystem::path& root);

// Makes sure a private directory is at `path`: missing ones are created with their missing parents (0700);
// an existing one is accepted only when it is a real directory owned by us, and is tightened to 0700.
// "PRIVATE_PATH_INVALID" or "PRIVATE_PATH_UNAVAILABLE" otherwise.
// Every folder above it must keep others from replacing what lies beneath: see `folder_at_fault`.
std::expected<void, StartFailureKind> private_dir(const std::filesystem::path& path);

// The first folder on the way down to `path` (itself included, as an entry of its folder) that lets another
// user replace what lies beneath it: one of another user's, one others may write into without the sticky
// bit, or another user's folder inside a sticky one open to everyone (they may rename it away). What is
// still to be made is the user's own. None when every folder holds; "PRIVATE_PATH_UNAVAILABLE" when one
// cannot be looked at, "PRIVATE_PATH_INVALID" for a path that cannot be made absolute.
std::expected<std::optional<std::filesystem::path>, StartFailureKind> folder_at_fault(const std::filesystem::path& path);

}  // namespace norvane_desktop::bootstrap
