/*
 * Decides what a launch does once it is ready, and lets a second launch ask the running instance,
 * over a local socket, to show itself again. The running side serves the socket from a thread of
 * its own; the newcomer sends a fixed request and counts only the fixed reply as success. Each
 * side checks that the other belongs to the same user before it sends or reads a message. The
 * socket's name carries a hash of the data root, which keeps instances on different roots apart.
 */
#include "norvane/desktop/lifecycle/launch_presentation.hpp"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <cstdio>
#include <thread>

#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/desktop/bridge/context.hpp"

namespace norvane_desktop::lifecycle::launch_presentation {
namespace {

constexpr std::string_view request_text = "reopen\n";
constexpr std::string_view acknowledgement = "ok\n";

std::optional<sockaddr_un> address_for(const std::filesystem::path& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string text = path.string();
  // The path must fit together with its closing zero byte: sun_path holds 108 bytes on Linux, so
  // 107 characters pass and 108 are refused rather than cut short.
  if (text.size() >= sizeof(address.sun_path)) {
    return std::nullopt;
  }
  std::memcpy(address.sun_path, text.c_str(), text.size() + 1);
  return address;
}

bool same_user(int connection) {
  ucred peer{};
  socklen_t length = sizeof(peer);
  // The kernel supplies these credentials, not the peer. A failed query counts as another user.
  return getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == geteuid();
}

// Whether the socket's folder is ours alone: a real directory (made 0700 when missing) of this user that
// neither group nor others can write into. Nothing is changed in a folder that is not.
bool private_folder(const std::filesystem::path& folder) {
  // mkdir makes only the last folder of the path, so a missing parent fails here. EEXIST does not
  // prove a folder, hence the check below.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat status {};
  // lstat does not follow a symbolic link, so a link in the folder's place fails S_ISDIR. Mode
  // 0755 passes, 0775 does not.
  return ::lstat(folder.c_str(), &status) == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() &&
         (status.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool wait_readable(int descriptor, int milliseconds) {
  pollfd readable{descriptor, POLLIN, 0};
  // A timeout and a failed poll both give false. A hang-up gives true, and the accept or read that
  // follows finds it out.
  return poll(&readable, 1, milliseconds) == 1;
}

// Owns the listening descriptor, the socket file and the serving thread. on_reopen runs on that
// thread, one request at a time, not on the thread that called listen.
class SocketListener final : public ReopenListener {
 public:
  SocketListener(int descriptor, std::filesystem::path path, std::function<void()> on_reopen)
      : descriptor_(descriptor), path_(std::move(path)), on_reopen_(std::move(on_reopen)) {
    thread_ = std::jthread([this](std::stop_token stop) { serve(stop); });
  }
  ~SocketListener() override {
    // The stop request comes first, so that the thread woken by shutdown sees it; the join comes
    // before close, so that serve cannot use a closed or reused descriptor number.
    thread_.request_stop();
    shutdown(descriptor_, SHUT_RDWR);
    thread_.join();
    close(descriptor_);
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

 private:
  void serve(const std::stop_token& stop) {
    while (!stop.stop_requested()) {
      // The timeout bounds how long a stop can go unnoticed while no connection arrives.
      if (!wait_readable(descriptor_, 200)) {
        continue;
      }
      const int connection = accept4(descriptor_, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection < 0) {
        continue;
      }
      // Larger than the 7 bytes of the request, so that a longer message shows up as a wrong
      // length. The request has to arrive in a single read.
      std::array<char, 16> buffer{};
      const bool asked = same_user(connection) && wait_readable(connection, 1000) &&
                         read(connection, buffer.data(), buffer.size()) == static_cast<ssize_t>(request_text.size()) &&
                         std::string_view(buffer.data(), request_text.size()) == request_text;
      if (asked) {
        // The reply follows the callback, so a client that reads it knows that on_reopen has
        // returned.
        on_reopen_();
        [[maybe_unused]] const auto written = write(connection, acknowledgement.data(), acknowledgement.size());
      }
      close(connection);
    }
  }

  int descriptor_;
  std::filesystem::path path_;
  std::function<void()> on_reopen_;
  std::jthread thread_;
};

}  // namespace

ReadyAction ready_action(const LaunchPresentation& presentation, LaunchReason reason) {
  // These conditions win over the rest: a login item opens no window even when
  // present_without_reason is set.
  if (presentation.background || presentation.refused || reason == LaunchReason::login_item) {
    return ReadyAction::nothing;
  }
  if (reason == LaunchReason::normal || presentation.present_without_reason) {
    return ReadyAction::present_main_window;
  }
  return ReadyAction::reinstate_observer;
}

bool background_requested(int argc, const char* const* argv) {
  for (int index = 0; index < argc; ++index) {
    if (std::string_view(argv[index]) == "--background") {
      return true;
    }
  }
  return false;
}

// The root's text is hashed as given, so both sides must spell the root alike to meet at one
// socket.
std::optional<std::filesystem::path> reopen_socket_path(const std::filesystem::path& root) {
  // One listener per data root: a second desktop on another root is another instance.
  const std::size_t root_hash = std::hash<std::string>{}(root.string());
  // Sixteen hexadecimal digits and the closing zero byte.
  std::array<char, 17> hex{};
  std::snprintf(hex.data(), hex.size(), "%016zx", root_hash);
  return bootstrap::runtime_directory(root).parent_path() / (std::string("reopen-") + hex.data() + ".sock");
}

// Lists the sockets to try in order of preference. The second has the same name directly inside
// the root, and is left out when it would repeat the first.
std::vector<std::filesystem::path> reopen_socket_paths(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> paths;
  const auto primary = reopen_socket_path(root);
  if (!primary) return paths;
  paths.push_back(*primary);
  const std::filesystem::path beside_lock = root / primary->filename();
  if (primary->parent_path() != root) paths.push_back(beside_lock);
  return paths;
}

// Null means that no listener runs. On success the descriptor passes to the SocketListener, which
// closes it and removes the socket file.
std::unique_ptr<ReopenListener> ReopenListener::listen(const std::filesystem::path& socket_path,
                                                       std::function<void()> on_reopen) {
  const auto address = address_for(socket_path);
  if (!address || !private_folder(socket_path.parent_path())) {
    return nullptr;
  }
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return nullptr;
  }
  // Only the lock holder listens, so a socket left behind by a dead instance is stale.
  std::error_code ignored;
  std::filesystem::remove(socket_path, ignored);
  // bind creates the socket file under the umask in force, so group and others have no access from
  // the first moment. The umask belongs to the whole process and is put back at once.
  const mode_t previous = umask(0077);
  const bool bound = bind(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0;
  umask(previous);
  if (!bound || ::listen(descriptor, 4) != 0) {
    close(descriptor);
    return nullptr;
  }
  return std::make_unique<SocketListener>(descriptor, socket_path, std::move(on_reopen));
}

// Each step runs only if the one before succeeded, so nothing is sent to another user's process.
// Silence for two seconds gives false.
bool request_reopen(const std::filesystem::path& socket_path) {
  const auto address = address_for(socket_path);
  if (!address) {
    return false;
  }
  const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (descriptor < 0) {
    return false;
  }
  std::array<char, 8> buffer{};
  const bool acknowledged =
      connect(descriptor, reinterpret_cast<const sockaddr*>(&*address), sizeof(*address)) == 0 &&
      same_user(descriptor) &&
      write(descriptor, request_text.data(), request_text.size()) == static_cast<ssize_t>(request_text.size()) &&
      wait_readable(descriptor, 2000) &&
      read(descriptor, buffer.data(), buffer.size()) == static_cast<ssize_t>(acknowledgement.size()) &&
      std::string_view(buffer.data(), acknowledgement.size()) == acknowledgement;
  close(descriptor);
  return acknowledged;
}

bool hand_over_reopen(const std::filesystem::path& socket_path, std::chrono::milliseconds patience) {
  return hand_over_reopen(std::vector<std::filesystem::path>{socket_path}, patience);
}

// Tries each path at least once, even with zero patience. The deadline is checked only between
// rounds, so a round that waits on a silent listener can run past it.
bool hand_over_reopen(const std::vector<std::filesystem::path>& socket_paths,
                      std::chrono::milliseconds patience) {
  const auto give_up = std::chrono::steady_clock::now() + patience;
  while (true) {
    for (const auto& socket_path : socket_paths) {
      if (request_reopen(socket_path)) return true;
    }
    if (std::chrono::steady_clock::now() >= give_up) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
}

}  // namespace norvane_desktop::lifecycle::launch_presentation
