#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/host_runtime/socket_address.hpp"
#include "norvane/platform/file_descriptor.hpp"

// The ownership receipt: which daemon this desktop spawned for the data root, kept in the host lock file.
// A later desktop reads it to tell whether leftover sockets belong to a daemon that is gone (then it may
// spawn a new one) and which gateway address the previous daemon used.
namespace norvane_desktop::resident_ownership {

namespace codec = norvane_domain::json::codec;
using bootstrap::StartFailureKind;
using norvane_host_runtime::socket_address::SocketAddress;
using norvane_platform::FileDescriptor;

// A receipt longer than this is no receipt.
inline constexpr std::size_t receipt_limit = 4096;

// A file system entry: its device and inode.
struct Identity {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  friend bool operator==(const Identity&, const Identity&) = default;
};
NORVANE_JSON_RECORD(Identity, "Identity", codec::strict, codec::field("device", &Identity::device),
                    codec::field("inode", &Identity::inode));

struct Receipt {
  std::uint8_t version = 1;
  std::uint32_t pid = 0;
  // The socket directory "norvane" in the runtime directory.
  Identity directory;
  // The control socket, then the agent-grant socket.
  std::vector<Identity> sockets;
  // In the address's usual text form.
  std::optional<std::string> gateway_address;
  friend bool operator==(const Receipt&, const Receipt&) = default;
};
NORVANE_JSON_RECORD(Receipt, "Receipt", codec::strict, codec::field("version", &Receipt::version),
                    codec::field("pid", &Receipt::pid), codec::field("directory", &Receipt::directory),
                    codec::field("sockets", &Receipt::sockets),
                    codec::field("gateway_address", &Receipt::gateway_address).omit_none());

// "norvane/control.sock" and "norvane/agent-grant-v1.sock" in the runtime directory, in that order.
std::array<std::filesystem::path, 2> paths(const std::filesystem::path& runtime_dir);

// What is on disk now under the runtime directory, as a version 1 receipt for `pid`.
// "PRIVATE_PATH_INVALID" or "RESIDENT_ENDPOINT_INVALID".
std::expected<Receipt, StartFailureKind> snapshot(const std::filesystem::path& runtime_dir, std::uint32_t pid,
                                             const std::optional<SocketAddress>& gateway_address);

// Replaces the lock file's content with the receipt of the daemon just spawned, in place (the lock is held
// on this very file, so it cannot be renamed over). "RESIDENT_RECEIPT_UNAVAILABLE" and the codes of
// `snapshot`.
std::expected<void, StartFailureKind> record(const FileDescriptor& lock_file, const std::filesystem::path& runtime_dir,
                                        std::uint32_t pid, const SocketAddress& gateway_address);

// True only when the receipt proves that the daemon behind the leftover sockets is gone: the sockets are
// the recorded ones, the recorded process no longer exists and both sockets refuse connections. A missing
// or unreadable receipt answers false. Codes: "RESIDENT_RECEIPT_UNAVAILABLE",
// "RESIDENT_ENDPOINT_UNAVAILABLE", "RESIDENT_ENDPOINT_INVALID".
std::expected<bool, StartFailureKind> recoverable(const FileDescriptor& lock_file, const std::filesystem::path& runtime_dir);

// The gateway address of the last receipt, when there is one and it reads as an address.
std::expected<std::optional<SocketAddress>, StartFailureKind> recorded_gateway_address(const FileDescriptor& lock_file);

// Every entry on the path and each of its ancestors is either missing, not a symbolic link, or the
// system's own "/tmp" or "/var" link into "/private". "PRIVATE_PATH_INVALID" otherwise.
std::expected<void, StartFailureKind> validate_ancestors(const std::filesystem::path& path);

}  // namespace norvane_desktop::resident_ownership
