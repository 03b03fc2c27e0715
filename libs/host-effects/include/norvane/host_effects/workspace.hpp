#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The desktop's view of the user's installed applications, and its requests to the running desktop and to
// the system's opener.
namespace norvane_desktop_host_effects::workspace {

inline constexpr std::string_view codex_identifier = "com.openai.codex";

// Where applications are looked up: the "applications" folders of the XDG data directories (user's first),
// and the Codex engine when a path for it is configured.
struct Lookup {
  std::vector<std::filesystem::path> application_directories;
  std::optional<std::filesystem::path> codex_engine;

  // $XDG_DATA_HOME (default ~/.local/share), then $XDG_DATA_DIRS (default /usr/local/share:/usr/share).
  static Lookup from_environment();
};

struct ApplicationEntry {
  std::filesystem::path desktop_file;
  // The program the entry's Exec names, found on PATH when it is a bare name, links resolved.
  std::filesystem::path executable;
};

// The first "<identifier>.desktop" entry that names a program that exists.
std::optional<ApplicationEntry> find_application(std::string_view identifier, const Lookup& lookup);

// The Codex desktop app's installation directory (the one holding its program), or none.
std::optional<std::filesystem::path> codex_desktop_bundle(const Lookup& lookup);

// Asks the system's opener (xdg-open) to open an absolute path; true when it answered success in time.
bool open_path(const std::filesystem::path& path,
               std::chrono::milliseconds timeout = std::chrono::milliseconds(10000));

// ----- Showing the running desktop's window -----

// "$XDG_RUNTIME_DIR/ai.norvane.desktop/show.sock", or none without a runtime directory.
std::optional<std::filesystem::path> show_socket_path();

// Asks the desktop listening at `socket` to show its main window; true once it acknowledged. Only a
// listener of the same user is asked.
bool request_show(const std::filesystem::path& socket,
                  std::chrono::milliseconds timeout = std::chrono::milliseconds(2000));

// The running desktop's end: a private socket that takes show requests from processes of the same user
// and calls `on_show` for each, on a thread of its own, until it is dropped.
class ShowListener {
 public:
  static std::unique_ptr<ShowListener> start(const std::filesystem::path& socket, std::function<void()> on_show);
  ~ShowListener();
  ShowListener(const ShowListener&) = delete;
  ShowListener& operator=(const ShowListener&) = delete;

  struct State;

 private:
  explicit ShowListener(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

// Brings the running desktop to the front (a second start relies on it): without a formal installation,
// false; never starts another process.
bool open_own_bundle();

}  // namespace norvane_desktop_host_effects::workspace
