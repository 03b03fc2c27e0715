#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <boost/json/value.hpp>

#include "norvane/desktop/bridge/assets.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"

// Our thin window layer over GTK 3 and WebKitGTK: labelled windows, each with one web view that shows the
// embedded front end under its content security policy, and the script message handler through which the
// page calls commands. Every call on a Shell happens on the GTK main loop's thread.
namespace norvane_desktop::bridge {

struct ShellHooks {
  // Gets each invocation that passed the permission check; false sends the not-found answer.
  std::function<bool(Invocation&)> dispatch;
  // A close request of a window: the window stays, the hook decides what happens.
  std::function<void(std::string_view label)> close_requested;
  // The user chose to quit from the shell's own dialog (a window whose page cannot be kept running).
  std::function<void()> quit_requested;
};

// How often a window's page is loaded again after its web process ended: at most `limit` times within
// `period`. Past that the user is asked instead, so that a page that ends its process at once does not
// keep the machine busy.
class PageReloadBudget {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::size_t limit = 3;
  static constexpr std::chrono::seconds period{60};

  // True, and counted, when another reload fits at `now`.
  bool take(Clock::time_point now);
  void reset() { taken_.clear(); }

 private:
  std::vector<Clock::time_point> taken_;
};

// Whether a main-frame navigation to `uri` stays on the window's own document `document` (an absolute URL,
// opened with a query of its own while the start is traced): only the query and the fragment may differ.
bool is_page_document(std::string_view uri, std::string_view document);

// A save-file dialog: the file name it suggests and its one file-type filter. It sets no title and no
// starting folder.
struct SaveFileDialog {
  std::string suggested_name;
  std::string filter_name;
  // A glob pattern, such as "*.json".
  std::string filter_pattern;
};

// Where the user chose to save: the location's local path, or none when the location is not a local file.
struct SaveFileChoice {
  std::optional<std::filesystem::path> path;
};

// A window's size in pixels, and whether it is maximized.
struct WindowGeometry {
  int width = 0;
  int height = 0;
  bool maximized = false;
};

class Shell {
 public:
  // Needs GTK initialised. `assets` must outlive the shell. The web engine keeps what pages store, and its
  // cache, in private folders under `web_storage` (a private directory of ours); with none it keeps nothing
  // on disk.
  static std::unique_ptr<Shell> create(const AssetTable& assets, ShellHooks hooks,
                                       const std::optional<std::filesystem::path>& web_storage = std::nullopt);
  // Needs GTK initialised. Sets the web engine's switches in the environment and starts the probe of its
  // sandbox, once per process; `create` does it too. Called before any thread of ours that reads the
  // environment starts, since the environment may change here.
  static void prepare_engine();
  virtual ~Shell() = default;

  // Creates a window hidden or shown as the configuration says and starts loading its page.
  virtual void create_window(const WindowConfig& config) = 0;
  virtual bool has_window(std::string_view label) const = 0;
  virtual bool show_window(std::string_view label, bool focus) = 0;
  virtual bool hide_window(std::string_view label) = 0;
  // None when there is no such window.
  virtual std::optional<bool> is_visible(std::string_view label) const = 0;
  // The window's size as its user left it, and whether it is maximized; none when there is no such window.
  virtual std::optional<WindowGeometry> window_geometry(std::string_view label) const = 0;
  virtual bool page_loaded(std::string_view label) const = 0;
  // Sends an event to one window's page only; false when it cannot be sent. While a page is loaded again
  // after its web process ended the event counts as sent: the page reads the state afresh when it loads.
  virtual bool emit(std::string_view label, std::string_view event, const boost::json::value& payload) = 0;
  virtual void zoom(std::string_view label) = 0;
  virtual void minimize(std::string_view label) = 0;
  // Shows a modal save-file dialog over the window `parent` (with no parent when there is no such window)
  // and answers `done` exactly once, on the main loop: the choice, or none when the dialog was closed
  // without one (or went with its window).
  virtual void choose_save_file(std::string_view parent, const SaveFileDialog& dialog,
                                std::function<void(std::optional<SaveFileChoice>)> done) = 0;
  // Closes every save-file dialog still open, each answering none, and answers later ones none at once:
  // the application is ending, and a command waiting for the user must not hold it.
  virtual void close_dialogs() = 0;

  // Runs a script in a window's page; the callback gets the result as JSON text, or none on failure.
  virtual void evaluate_for_testing(std::string_view label, std::string_view script,
                                    std::function<void(std::optional<std::string>)> done) = 0;
  virtual void request_close_for_testing(std::string_view label) = 0;
  // How long the close button waits for the page's word about unsaved work before it closes anyway.
  virtual void set_close_question_limit_for_testing(std::chrono::milliseconds limit) = 0;
  // How many navigations, new windows, responses and requests of the page's scheme the window's view has
  // refused so far; 0 when there is no such window.
  virtual std::uint64_t refused_navigations_for_testing(std::string_view label) const = 0;
  // How many commands' answers have been handed to the window's page by their ticket so far; 0 when there
  // is no such window.
  virtual std::uint64_t answers_handed_over_for_testing(std::string_view label) const = 0;
  // Whether the engine holds back requests at addresses far longer than the page uses in the web process
  // already (the content filter, ready a moment after the shell is made).
  virtual bool address_filter_ready_for_testing() const = 0;
  virtual void screenshot_for_testing(std::string_view label, std::filesystem::path png,
                                      std::function<void(bool)> done) = 0;
};

// Runs `work` on the GTK main loop's thread, from any thread.
void run_on_main_loop(std::function<void()> work);

}  // namespace norvane_desktop::bridge
