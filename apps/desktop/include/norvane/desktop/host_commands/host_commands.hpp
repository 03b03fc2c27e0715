#pragma once

#include <chrono>
#include <expected>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <string_view>

#include "norvane/desktop/lifecycle/diagnostics.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/lifecycle/startup.hpp"

namespace norvane_desktop::bridge {
class Shell;
}

// What the desktop does for the page by itself, mostly without the daemon: the title-bar double click,
// external links and quitting, the diagnostics settings, the start-up report with its recovery folder, the
// recovery of the trusted authority over the daemon this process spawned, the settings the daemon takes at
// its start (gateway listener, subscription proxy) and the command-line link.
namespace norvane_desktop::host_commands {

// The window shell as these commands use it, from their own threads; each call waits for the shell.
class HostWindow {
 public:
  virtual ~HostWindow() = default;
  // False when the window cannot be asked (it is gone or the shell does not answer).
  virtual bool minimize(std::string_view label) = 0;
  // Unmaximises a maximised window and maximises any other.
  virtual bool zoom(std::string_view label) = 0;
  // The shell's exit handling holds the first request until the session is dropped.
  virtual void request_exit(int status) = 0;
  // Marks the application for a restart and asks it to exit; the shell then starts the same program again.
  // Never returns in a running application: the caller's thread waits for the process to end.
  virtual void request_restart() = 0;
};

// Our shell's windows, asked on the GTK main loop; a window that has not answered within `limit` counts as
// failed. The shell must outlive every command. A restart request waits for `application_ended`, which only
// an application taken down without running its program again ever sets.
std::shared_ptr<HostWindow> shell_window(bridge::Shell& shell, std::function<void(int status)> request_exit,
                                         std::function<void()> request_restart,
                                         std::shared_future<void> application_ended,
                                         std::chrono::milliseconds limit = std::chrono::seconds(5));

struct HostServices {
  std::shared_ptr<lifecycle::startup::DesktopState> desktop;
  lifecycle::diagnostics::DiagnosticsState diagnostics;
  std::shared_ptr<HostWindow> window;
  // The blocking pool: settings saves, folder checks, starting the opener and the connection recovery.
  lifecycle::startup::BlockingRunner blocking;
};

// Binds the host commands to their names.
void bind_host_commands(bridge::Dispatcher& dispatcher, HostServices services);

// The link unchanged when the page may hand it to the browser: 1 to 2048 bytes, no control byte or space,
// an "https://" or "http://" prefix and a non-empty authority without "@". Codes "EXTERNAL_URL_INVALID",
// "EXTERNAL_URL_SCHEME_DENIED".
std::expected<std::string_view, std::string_view> validated_external_http_url(std::string_view text);

}  // namespace norvane_desktop::host_commands
