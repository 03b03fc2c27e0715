#include "norvane/client_core/endpoint.hpp"

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <system_error>

namespace norvane_client_core {

namespace fs = std::filesystem;

namespace {

std::optional<struct stat> status_without_following(const fs::path& path) {
  struct stat status {};
  if (::lstat(path.c_str(), &status) != 0) return std::nullopt;
  return status;
}

// The two system links a macOS machine has on every socket path; harmless elsewhere, where they do not exist.
bool accepted_system_link(const fs::path& directory) {
  std::error_code error;
  if (directory == "/tmp") return fs::canonical(directory, error) == "/private/tmp" && !error;
  if (directory == "/var") return fs::canonical(directory, error) == "/private/var" && !error;
  return false;
}

}  // namespace

std::expected<void, FailureCode> LocalEndpoint::validate_path() const {
  fs::path path = socket_path_;
  // "run/control.sock/" names the same socket as "run/control.sock".
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  if (path.empty() || !path.has_relative_path()) return std::unexpected(FailureCode::locator_unavailable);
  fs::path parent = path.parent_path();
  if (parent.empty()) return std::unexpected(FailureCode::locator_unavailable);

  auto parent_status = status_without_following(parent);
  if (!parent_status) return std::unexpected(FailureCode::locator_unavailable);
  auto socket_status = status_without_following(path);
  if (!socket_status) return std::unexpected(FailureCode::locator_unavailable);
  if (!S_ISDIR(parent_status->st_mode)) return std::unexpected(FailureCode::peer_rejected);
  if (!S_ISSOCK(socket_status->st_mode)) return std::unexpected(FailureCode::peer_rejected);

  if (parent.is_relative()) {
    std::error_code error;
    fs::path working = fs::current_path(error);
    if (error) return std::unexpected(FailureCode::locator_unavailable);
    // Joined as written: resolving links or ".." here would hide the very links the walk looks for.
    parent = working / parent;
  }
  // The walk starts at the parent, whose status is already at hand.
  std::optional<struct stat> status = parent_status;
  for (fs::path directory = parent;;) {
    if (!status) return std::unexpected(FailureCode::locator_unavailable);
    if (S_ISLNK(status->st_mode) && !accepted_system_link(directory)) {
      return std::unexpected(FailureCode::peer_rejected);
    }
    if (directory == directory.root_path() || directory.parent_path() == directory) break;
    directory = directory.parent_path();
    status = status_without_following(directory);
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
  // Checked even for an adopted daemon: a socket answered by another user's process must never see our
  // requests, whatever its path looked like.
  if (credentials.uid != ::geteuid()) return std::unexpected(FailureCode::peer_rejected);
  if (expected_peer_pid_ && credentials.pid != *expected_peer_pid_) return std::unexpected(FailureCode::peer_rejected);
  return {};
}

}  // namespace norvane_client_core
