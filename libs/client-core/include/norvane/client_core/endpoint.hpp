#pragma once

#include <sys/types.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>

#include "norvane/application_api/protocol/client_failure.hpp"

namespace norvane_client_core {

using norvane_application_api::protocol::FailureCode;

// The daemon's control socket, and the process expected behind it. Both checks run on every call, because
// every call opens a new connection.
class LocalEndpoint {
 public:
  // `expected_peer_pid` is the daemon this process spawned; none for a daemon it adopted.
  explicit LocalEndpoint(std::filesystem::path socket_path, std::optional<std::int32_t> expected_peer_pid = std::nullopt);

  const std::filesystem::path& socket_path() const { return socket_path_; }
  const std::optional<std::int32_t>& expected_peer_pid() const { return expected_peer_pid_; }

  // Refuses a socket whose path someone else could have redirected: a parent that is not a plain directory,
  // something other than a socket at the path, or a symbolic link anywhere on the way up to the root.
  // Touches nothing on disk. "locator_unavailable" when something cannot be found or read, otherwise
  // "peer_rejected".
  std::expected<void, FailureCode> validate_path() const;

  // Accepts the process behind a connected socket only when it runs as our effective user and, when a
  // process is expected, is that process. "peer_rejected" otherwise, also when the system cannot say.
  std::expected<void, FailureCode> validate_peer(int connected_socket) const;

 private:
  std::filesystem::path socket_path_;
  std::optional<std::int32_t> expected_peer_pid_;
  // What the path check reads the socket path as, worked out from its text alone when the endpoint is made:
  // the socket (without trailing separators) and its parent; both empty when the path names no socket in a
  // directory. Every call still asks the system about each of them.
  std::filesystem::path checked_socket_;
  std::filesystem::path checked_parent_;
};

}  // namespace norvane_client_core
