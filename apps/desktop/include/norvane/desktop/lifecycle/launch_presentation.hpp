#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace norvane_desktop::lifecycle::launch_presentation {

struct LaunchPresentation {
  bool background = false;
  bool refused = false;
  // No launch-reason observer exists (always so on Linux, which has no launch event), so the window may
  // be shown without a recorded reason.
  bool present_without_reason = true;
};

enum class LaunchReason { unknown, normal, login_item };
enum class ReadyAction { nothing, present_main_window, reinstate_observer };

ReadyAction ready_action(const LaunchPresentation& presentation, LaunchReason reason);

// True when "--background" stands, byte for byte, among the arguments (the program path included).
bool background_requested(int argc, const char* const* argv);

inline constexpr std::string_view refusal_line =
    "DESKTOP_ALREADY_RUNNING: another host owns this root's desktop.lock; no daemon started and service state is "
    "unverified";
inline constexpr std::string_view handed_over_line =
    "DESKTOP_ALREADY_RUNNING: reopen handed to the running Norvane bundle";

// The running instance listens on a private socket beside the daemon's runtime directory (in the per-user
// runtime directory when that is private to us, else in the data root); a refused second start asks it to
// show its window there instead of starting anything.
std::optional<std::filesystem::path> reopen_socket_path(const std::filesystem::path& root);

// Every place the running instance listens: `reopen_socket_path`, then the same name in the data root beside
// the host lock when that is another place, so that a start refused while the runtime folder is gone (removed
// under a running desktop) still reaches the instance that holds the lock.
std::vector<std::filesystem::path> reopen_socket_paths(const std::filesystem::path& root);

class ReopenListener {
 public:
  // `on_reopen` runs on the listener's thread; only connections from our own user are heard. None when
  // the socket's folder cannot be made private to us or the socket cannot be bound.
  static std::unique_ptr<ReopenListener> listen(const std::filesystem::path& socket_path,
                                                std::function<void()> on_reopen);
  virtual ~ReopenListener() = default;
};

// Asks the instance listening at `socket_path` to show its window; true when it acknowledged. An answer
// from a process of another user is not taken.
bool request_reopen(const std::filesystem::path& socket_path);

// A refused start hands its window over to the running instance. Two desktops started at the same moment
// meet while the one holding the lock has not begun to listen yet: the request is made again until it is
// heard or `patience` has passed.
bool hand_over_reopen(const std::filesystem::path& socket_path,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));
// The same, asking at each of the places in turn.
bool hand_over_reopen(const std::vector<std::filesystem::path>& socket_paths,
                      std::chrono::milliseconds patience = std::chrono::seconds(5));

}  // namespace norvane_desktop::lifecycle::launch_presentation
