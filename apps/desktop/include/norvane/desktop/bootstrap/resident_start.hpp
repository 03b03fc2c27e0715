#pragma once

#include <atomic>
#include <cstddef>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "norvane/desktop/bootstrap/resident.hpp"
#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/desktop/native_diagnostics.hpp"
#include "norvane/host_runtime/socket_address.hpp"
#include "norvane/platform/file_descriptor.hpp"

// The desktop's start of the daemon for its data root: under the host lock it adopts the daemon that
// already serves the root, or spawns "norvaned" with the three private descriptors and waits for its ready
// frame. Failures are the desktop's start-up failure codes.
namespace norvane_desktop::bootstrap {

inline constexpr char control_client_name[] = "norvane-desktop";
inline constexpr char runtime_dir_name[] = "run";
inline constexpr char storage_dir_name[] = "storage";

// A Unix socket address holds a path of at most this many bytes, its terminating zero not counted.
inline constexpr std::size_t socket_path_limit = 107;

// The daemon's runtime directory (its "--runtime-root") for the data root. On Linux the per-user runtime
// directory is the place for sockets: short, private and cleared at logout. So it is
// "$XDG_RUNTIME_DIR/ai.norvane.desktop/run" when that variable names an absolute path to a real directory
// of this user that neither group nor others may write, and "run" in the data root otherwise, or when the
// sockets would not fit there but do fit in the data root's.
std::filesystem::path runtime_directory(const std::filesystem::path& root);

// Why the daemon's sockets in this runtime directory could not be bound: which socket path is too long
// for a socket address and by how many bytes. None when both fit.
std::optional<std::string> socket_path_overrun(const std::filesystem::path& runtime_dir);

// A connected pair of Unix-domain stream sockets, both close-on-exec; "PROTECTED_CHANNEL_UNAVAILABLE".
std::expected<std::pair<norvane_platform::FileDescriptor, norvane_platform::FileDescriptor>, StartFailure> pipe();

// `cancel` is the application's exit request: set before the start or during the ready wait, the start
// fails with "DAEMON_START_CANCELLED". A given host lock is used as the lock; without one the start takes
// it. Either way the lock ends up in the returned resident or is closed when the start fails.
//
// A runtime directory whose socket paths would not fit in a socket address fails the start with
// "RESIDENT_ENDPOINT_INVALID" and a cause that names the path, before anything is made for the daemon.
//
// An adopted daemon has no `owned` child. Its control client always checks the peer's user, and also the
// peer's process when the lock file's receipt still names the sockets that daemon left.
std::expected<Resident, StartFailure> open_resident(const std::filesystem::path& root,
                                                    const std::filesystem::path& daemon_executable,
                                                    const std::shared_ptr<std::atomic<bool>>& cancel,
                                                    const native_diagnostics::NativeDiagnostics& diagnostics,
                                                    std::optional<norvane_platform::FileDescriptor> host_lock);

// "norvaned" in the directory of the running executable; none when the system cannot say where that is.
std::optional<std::filesystem::path> daemon_executable_beside_self();

// The daemon's arguments after its name, in order.
struct DaemonArguments {
  std::filesystem::path root;
  std::filesystem::path runtime_dir;
  norvane_host_runtime::socket_address::SocketAddress listen;
  std::filesystem::path diagnostics_root;
  std::optional<norvane_diagnostics::identity::SpanId> parent_session = std::nullopt;
  std::optional<std::pair<std::filesystem::path, std::string>> sidecar = std::nullopt;
  std::optional<std::filesystem::path> codex_desktop_engine = std::nullopt;
};
std::vector<std::string> daemon_arguments(const DaemonArguments& arguments);

}  // namespace norvane_desktop::bootstrap
