/*
 * Keeps a receipt in the lock file naming a process, the runtime folder and its two sockets, and
 * later judges from it whether what that process left behind can be taken over. Recording takes a
 * snapshot of the entries on disk and writes it. The later check reads it back, compares it with a
 * fresh snapshot, then asks whether the process is gone and both sockets refuse connections.
 * Reading and writing both move the lock file's offset, so each first seeks to the start.
 */
#include <fcntl.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>

#include "norvane/desktop/resident_ownership.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/try.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_desktop::resident_ownership {

namespace {

constexpr StartFailureKind receipt_unavailable = StartFailureKind::resident_receipt_unavailable;
constexpr StartFailureKind endpoint_invalid = StartFailureKind::resident_endpoint_invalid;
constexpr StartFailureKind endpoint_unavailable = StartFailureKind::resident_endpoint_unavailable;

Identity identity_of(const struct stat& status) {
  return Identity{static_cast<std::uint64_t>(status.st_dev), static_cast<std::uint64_t>(status.st_ino)};
}

// One byte past the limit is read, so that an overlong receipt is told from one of exactly the limit.
std::expected<std::string, StartFailureKind> read_receipt_text(const FileDescriptor& lock_file) {
  const int file = lock_file.get();
  if (::lseek(file, 0, SEEK_SET) != 0) return std::unexpected(receipt_unavailable);
  std::string content(receipt_limit + 1, '\0');
  std::size_t filled = 0;
  while (filled < content.size()) {
    ssize_t count = ::read(file, content.data() + filled, content.size() - filled);
    // A signal arrived before any byte was read, so the read is tried again.
    if (count < 0 && errno == EINTR) continue;
    if (count < 0) return std::unexpected(receipt_unavailable);
    if (count == 0) break;
    filled += static_cast<std::size_t>(count);
  }
  // Cut to what was read. An empty file gives an empty text, which doesn't parse and so counts as
  // no receipt.
  content.resize(filled);
  return content;
}

std::expected<std::optional<Receipt>, StartFailureKind> read_receipt(const FileDescriptor& lock_file) {
  std::string content = NORVANE_TRY(read_receipt_text(lock_file));
  // An overlong or unparsable receipt counts as none, not as a failure; only a failed read is an
  // error.
  if (content.size() > receipt_limit) return std::optional<Receipt>();
  auto receipt = codec::from_text<Receipt>(content, norvane_domain::json::ParseOptions{.max_depth = 8});
  if (!receipt) return std::optional<Receipt>();
  return std::optional<Receipt>(std::move(*receipt));
}

bool sockets_share_directory_device(const Receipt& receipt) {
  for (const Identity& socket : receipt.sockets) {
    if (socket.device != receipt.directory.device) return false;
  }
  return true;
}

// Devices are compared within each side only: a device number may differ from one boot to the next while
// the entries stay the same.
bool same_endpoints(const Receipt& recorded, const Receipt& now) {
  if (recorded.directory.inode != now.directory.inode) return false;
  // Checked before the loop, which indexes both lists by the recorded one's size.
  if (recorded.sockets.size() != now.sockets.size()) return false;
  // Device 5 throughout the record and 7 throughout the new snapshot still match; a folder on 5
  // with a socket on 7 does not.
  if (!sockets_share_directory_device(recorded) || !sockets_share_directory_device(now)) return false;
  for (std::size_t index = 0; index < recorded.sockets.size(); ++index) {
    if (recorded.sockets[index].inode != now.sockets[index].inode) return false;
  }
  return true;
}

bool process_gone(std::uint32_t pid) {
  // Signal 0 only probes. EPERM means the process exists but may not be signalled, so ESRCH alone
  // counts as gone. A pid since reused by another process counts as still there.
  if (::kill(static_cast<pid_t>(pid), 0) == 0) return false;
  return errno == ESRCH;
}

// True when the socket refuses the connection, false for a connection or any other outcome.
std::expected<bool, StartFailureKind> refuses_connections(const std::filesystem::path& path) {
  // Non-blocking, so a listener with a full queue can't hold up the caller; that outcome counts as
  // not refused.
  norvane_platform::FileDescriptor socket(::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (!socket.valid()) return std::unexpected(endpoint_unavailable);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& text = path.native();
  // Room must remain for the closing zero: where sun_path has 108 bytes, 107 is the longest path
  // that fits.
  if (text.size() >= sizeof address.sun_path) return std::unexpected(endpoint_invalid);
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  if (::connect(socket.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) return false;
  return errno == ECONNREFUSED;
}

}  // namespace

// The order matters: snapshot stores the sockets in it, and same_endpoints compares them by
// position.
std::array<std::filesystem::path, 2> paths(const std::filesystem::path& runtime_dir) {
  return {runtime_dir / "norvane" / "control.sock", runtime_dir / "norvane" / "agent-grant-v1.sock"};
}

std::expected<Receipt, StartFailureKind> snapshot(const std::filesystem::path& runtime_dir, std::uint32_t pid,
                                             const std::optional<SocketAddress>& gateway_address) {
  const std::filesystem::path directory = runtime_dir / "norvane";
  NORVANE_TRY_VOID(validate_ancestors(directory));
  struct stat status {};
  if (::lstat(directory.c_str(), &status) != 0 || !S_ISDIR(status.st_mode)) {
    return std::unexpected(endpoint_invalid);
  }
  Receipt receipt;
  receipt.version = 1;
  receipt.pid = pid;
  receipt.directory = identity_of(status);
  for (const std::filesystem::path& socket : paths(runtime_dir)) {
    // lstat looks at the entry itself, so a link to a socket is refused.
    if (::lstat(socket.c_str(), &status) != 0 || !S_ISSOCK(status.st_mode)) return std::unexpected(endpoint_invalid);
    receipt.sockets.push_back(identity_of(status));
  }
  if (gateway_address) receipt.gateway_address = gateway_address->text();
  return receipt;
}

std::expected<void, StartFailureKind> record(const FileDescriptor& lock_file, const std::filesystem::path& runtime_dir,
                                        std::uint32_t pid, const SocketAddress& gateway_address) {
  // Taken before the file is emptied, so a failed snapshot leaves the earlier receipt in place.
  Receipt receipt = NORVANE_TRY(snapshot(runtime_dir, pid, gateway_address));
  const std::string bytes = codec::to_compact(receipt);
  const int file = lock_file.get();
  // Without the truncation, a receipt shorter than the one before would be followed by old bytes.
  if (::lseek(file, 0, SEEK_SET) != 0 || ::ftruncate(file, 0) != 0) return std::unexpected(receipt_unavailable);
  std::size_t written = 0;
  while (written < bytes.size()) {
    ssize_t count = ::write(file, bytes.data() + written, bytes.size() - written);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return std::unexpected(receipt_unavailable);
    written += static_cast<std::size_t>(count);
  }
  if (::fsync(file) != 0) return std::unexpected(receipt_unavailable);
  return {};
}

std::expected<bool, StartFailureKind> recoverable(const FileDescriptor& lock_file, const std::filesystem::path& runtime_dir) {
  std::optional<Receipt> receipt = NORVANE_TRY(read_receipt(lock_file));
  if (!receipt || receipt->version != 1) return false;
  // For kill, pid 0 means the caller's own process group, and a value above 2147483647 would turn
  // negative as a pid_t and no longer name one process.
  if (receipt->pid == 0 || receipt->pid > static_cast<std::uint32_t>(std::numeric_limits<std::int32_t>::max())) {
    return false;
  }
  auto now = snapshot(runtime_dir, receipt->pid, std::nullopt);
  // A snapshot that fails here means no, not an error: the recorded entries are not there to take
  // over.
  if (!now || !same_endpoints(*receipt, *now)) return false;
  if (!process_gone(receipt->pid)) return false;
  for (const std::filesystem::path& socket : paths(runtime_dir)) {
    // One socket that doesn't refuse settles it as no, whereas a probe that can't be made is
    // returned as a failure.
    if (!NORVANE_TRY(refuses_connections(socket))) return false;
  }
  return true;
}

std::expected<std::optional<SocketAddress>, StartFailureKind> recorded_gateway_address(const FileDescriptor& lock_file) {
  std::optional<Receipt> receipt = NORVANE_TRY(read_receipt(lock_file));
  // The pid is not looked at, so the address is given whether or not that process still runs.
  if (!receipt || receipt->version != 1 || !receipt->gateway_address) return std::optional<SocketAddress>();
  return SocketAddress::parse(*receipt->gateway_address);
}

}  // namespace norvane_desktop::resident_ownership

namespace norvane_desktop::resident_ownership {
NORVANE_JSON_DEFINE(Identity);
NORVANE_JSON_DEFINE(Receipt);
}  // namespace norvane_desktop::resident_ownership
