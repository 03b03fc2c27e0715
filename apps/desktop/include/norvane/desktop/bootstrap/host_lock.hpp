#pragma once

#include <expected>
#include <filesystem>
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
std::expected<void, StartFailureKind> private_dir(const std::filesystem::path& path);

}  // namespace norvane_desktop::bootstrap
