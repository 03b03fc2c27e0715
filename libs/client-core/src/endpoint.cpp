#include "norvane/client_core/endpoint.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <system_error>

namespace norvane_client_core {

namespace fs = std::filesystem;

namespace {

std::optional<struct stat> status_without_following(const char* path) {
  struct stat status {};
  if (::lstat(path, &status) != 0) return std::nullopt;
  return status;
}

// Moves an absolute directory to its parent as path::parent_path would (the last component and the separators
// before it dropped). False once only the root is left: the root is never a link, so the walk stops there.
bool to_parent(std::string& directory) {
  std::size_t last = directory.find_last_not_of('/');
  if (last == std::string::npos) return false;
  std::size_t separator = directory.find_last_of('/', last);
  if (separator == std::string::npos) return false;
  std::size_t kept = directory.find_last_not_of('/', separator);
  if (kept == std::string::npos) return false;
  directory.resize(kept + 1);
  return true;
}

// The two system links a macOS machine has on every socket path; harmless elsewhere, where they do not exist.
bool accepted_system_link(const fs::path& directory) {
  std::error_code error;
  if (directory == "/tmp") return fs::canonical(directory, error) == "/private/tmp" && !error;
  if (directory == "/var") return fs::canonical(directory, error) == "/private/var" && !error;
  return false;
}

// The user this process runs as, read once: the desktop never changes its effective user, so asking the
// system again on every connection would only repeat the answer it gave when the process started.
uid_t process_user() {
  static const uid_t user = ::geteuid();
  return user;
}

}  // namespace

LocalEndpoint::LocalEndpoint(fs::path socket_path, std::optional<std::int32_t> expected_peer_pid)
    : socket_path_(std::move(socket_path)), expected_peer_pid_(expected_peer_pid) {
  fs::path path = socket_path_;
  // "run/control.sock/" names the same socket as "run/control.sock".
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  if (path.empty() || !path.has_relative_path()) return;
  fs::path parent = path.parent_path();
  if (parent.empty()) return;
  checked_socket_ = std::move(path);
  checked_parent_ = std::move(parent);
}

std::expected<void, FailureCode> LocalEndpoint::validate_path() const {
  if (checked_parent_.empty()) return std::unexpected(FailureCode::locator_unavailable);
  const fs::path& path = checked_socket_;
  const fs::path& parent = checked_parent_;

  auto parent_status = status_without_following(parent.c_str());
  if (!parent_status) return std::unexpected(FailureCode::locator_unavailable);
  auto socket_status = status_without_following(path.c_str());
  if (!socket_status) return std::unexpected(FailureCode::locator_unavailable);
  if (!S_ISDIR(parent_status->st_mode)) return std::unexpected(FailureCode::peer_rejected);
  if (!S_ISSOCK(socket_status->st_mode)) return std::unexpected(FailureCode::peer_rejected);

  std::string directory;
  if (parent.is_relative()) {
    std::error_code error;
    fs::path working = fs::current_path(error);
    if (error) return std::unexpected(FailureCode::locator_unavailable);
    // Joined as written: resolving links or ".." here would hide the very links the walk looks for.
    directory = (working / parent).native();
  } else {
    directory = parent.native();
  }
  // The walk starts at the parent, whose status is already at hand, and goes up in place on one string.
  std::optional<struct stat> status = parent_status;
  for (;;) {
    if (!status) return std::unexpected(FailureCode::locator_unavailable);
    if (S_ISLNK(status->st_mode) && !accepted_system_link(directory)) {
      return std::unexpected(FailureCode::peer_rejected);
    }
    if (!to_parent(directory)) break;
    status = status_without_following(directory.c_str());
  }
  return {};
}

std::expected<void, FailureCode> LocalEndpoint::validate_peer(int connected_socket) const {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (::getsockopt(connected_socket, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0 ||
      length != sizeof credentials) {
    return std::unexpected(FailureCode::peer_rejected);
  }
  // Asked of every connection, and checked even for an adopted daemon: a socket answered by another user's
  // process must never see our requests, whatever its path looked like when it was checked.
  if (credentials.uid != process_user()) return std::unexpected(FailureCode::peer_rejected);
  if (expected_peer_pid_ && credentials.pid != *expected_peer_pid_) return std::unexpected(FailureCode::peer_rejected);
  return {};
}

}  // namespace norvane_client_core
