#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <boost/json/object.hpp>

#include "norvane/desktop/bridge/shell.hpp"

// The GTK shell, one class whose members live in files by what they do: `shell.cpp` makes the shell and its
// windows and shows, hides and zooms them; `page_scheme.cpp` serves the embedded page and keeps every view on
// it; `message_handler.cpp` installs the page's scripts and takes the commands the page posts, with the
// plug-ins that act on the window itself; `window_dialogs.cpp` holds the close question, the leave, failure
// and save dialogs and the refusal of script dialogs; `window_theme.cpp` writes the toolkit's theme at most
// once an interval; `shell_testing.cpp` holds the hooks that only tests call. The web context it shows its
// views in comes from `web_context.hpp`. Everything here runs on the GTK main loop's thread, and at most one
// shell lives at a time (`current`), which the engine's callbacks without user data reach it through.
namespace norvane_desktop::bridge::gtk {

// The key under which a window, a view, a content manager and a dialog hold their window's label.
inline constexpr char label_key[] = "norvane-window-label";

// The label a view (or any object) holds under `label_key`; empty when it holds none.
inline std::string label_of(gpointer object) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(object), label_key));
  return label == nullptr ? std::string() : std::string(label);
}

// How long the close button waits for the page to say whether it holds unsaved work; a page that does not
// answer by then (busy, or gone) does not keep its window open, and a second press closes at once.
inline constexpr std::chrono::milliseconds close_question_limit{3000};

// How long after the user's press of a button or a key the page may still write the clipboard in answer to
// it: the page's copy follows the press at once, through the web process and back.
inline constexpr std::chrono::seconds user_action_span{10};

struct Window {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // The page's document: the only one the view's main frame may show.
  std::string document;
  // The view's document committed: from then on the page's scripts run, send commands and listen for
  // events, well before the engine reports the load finished (it waits for every style sheet and image).
  bool committed = false;
  bool loaded = false;
  // Set from the end of the web process until the page has committed again.
  bool recovering = false;
  PageReloadBudget reloads;
  GtkWidget* failure_dialog = nullptr;
  GdkEventButton last_press{};
  bool has_press = false;
  // When the user last pressed a button or a key in the view (monotonic microseconds), until a clipboard
  // write the page asked for takes it: the page's scripts can make neither.
  std::optional<gint64> user_action;
  // While the close button waits on the page's word about unsaved work: the question, cancelled when the
  // answer no longer matters, and the deadline after which the window closes without it.
  GCancellable* close_question = nullptr;
  guint close_deadline = 0;
  GtkWidget* leave_dialog = nullptr;
  // What the view's policy has refused so far, and the answers handed to its page by their ticket.
  std::uint64_t refused_navigations = 0;
  std::uint64_t answers_handed_over = 0;
};

struct LeaveQuestion;

class GtkShell final : public Shell {
 public:
  GtkShell(const AssetTable& assets, ShellHooks hooks, const std::optional<std::filesystem::path>& web_storage);
  ~GtkShell() override;

  // shell.cpp
  void create_window(const WindowConfig& config) override;
  bool has_window(std::string_view label) const override { return find(label) != nullptr; }
  bool show_window(std::string_view label, bool focus) override;
  bool hide_window(std::string_view label) override;
  std::optional<bool> is_visible(std::string_view label) const override;
  std::optional<WindowGeometry> window_geometry(std::string_view label) const override;
  bool page_loaded(std::string_view label) const override;
  bool emit(std::string_view label, std::string_view event, const boost::json::value& payload) override;
  void zoom(std::string_view label) override;
  void minimize(std::string_view label) override;

  // window_dialogs.cpp
  void choose_save_file(std::string_view parent, const SaveFileDialog& dialog,
                        std::function<void(std::optional<SaveFileChoice>)> done) override;
  void close_dialogs() override;

  // shell_testing.cpp
  void evaluate_for_testing(std::string_view label, std::string_view script,
                            std::function<void(std::optional<std::string>)> done) override;
  void set_close_question_limit_for_testing(std::chrono::milliseconds limit) override { close_question_limit_ = limit; }
  std::uint64_t refused_navigations_for_testing(std::string_view label) const override;
  std::uint64_t answers_handed_over_for_testing(std::string_view label) const override;
  bool address_filter_ready_for_testing() const override { return address_filter_ != nullptr; }
  void request_close_for_testing(std::string_view label) override;
  void screenshot_for_testing(std::string_view label, std::filesystem::path png,
                              std::function<void(bool)> done) override;

  // window_theme.cpp: the toolkit's dark preference as the system set it, read once per process.
  static bool system_prefers_dark();

 private:
  // shell.cpp
  Window* find(std::string_view label);
  const Window* find(std::string_view label) const;
  static bool shows_our_page(const Window& window);
  // Whether the page can take an answer or an event: its document on the embedded origin has committed.
  static bool runs_our_page(const Window& window);
  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data);
  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data);
  static gboolean on_key_press(GtkWidget* widget, GdkEventKey* event, gpointer data);

  // page_scheme.cpp
  struct FilterWaiter;
  void prepare_address_filter(const std::filesystem::path& storage);
  static void on_address_filter_loaded(GObject* store, GAsyncResult* result, gpointer data);
  static void on_address_filter_compiled(GObject* store, GAsyncResult* result, gpointer data);
  void use_address_filter(WebKitUserContentFilter* filter);
  static void serve_page(WebKitURISchemeRequest* request, gpointer);
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data);

  // message_handler.cpp
  WebKitUserContentManager* new_content_manager(const std::string& label);
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer);
  void hand_over_answer(const std::string& label, std::string_view ticket, const Answer& answer);
  Answer run_plugin(std::string_view key, std::string_view label, const boost::json::object& arguments);

  // window_dialogs.cpp
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data);
  void close_now(std::string_view label);
  static void forget_close_question(Window& window);
  void ask_page_before_close(Window& window);
  void show_leave_dialog(Window& window, const LeaveQuestion& question);
  static void on_leave_answer(GtkDialog* dialog, gint answer, gpointer data);
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason, gpointer data);
  void reload(Window& window);
  void show_failure_dialog(Window& window);
  static void on_failure_answer(GtkDialog* dialog, gint answer, gpointer data);
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer);

  // window_theme.cpp
  static bool write_theme(bool dark);
  void set_theme(bool dark);
  static gboolean on_theme_interval(gpointer data);

  static inline GtkShell* current = nullptr;
  guint theme_timer_ = 0;
  std::optional<bool> pending_dark_;
  const AssetTable& assets_;
  ShellHooks hooks_;
  // Made on a thread of its own while the shell sets up; waited for by the first document served.
  std::shared_future<std::string> policy_;
  // Whether the page may name sans-serif alone for its text (text_face.hpp): fontconfig's first use is slow,
  // so it too is found on a thread while the shell sets up, and waited for by the first window's scripts.
  std::shared_future<bool> sans_serif_text_;
  WebKitWebContext* context_ = nullptr;
  // The content filter that holds requests at addresses far longer than the page uses back in the web
  // process, once it is ready; and what its loading or compiling calls back to, let go with the shell.
  WebKitUserContentFilter* address_filter_ = nullptr;
  std::shared_ptr<FilterWaiter> filter_waiter_;
  std::map<std::string, Window> windows_;
  bool dialogs_closed_ = false;
  std::chrono::milliseconds close_question_limit_ = close_question_limit;
};

}  // namespace norvane_desktop::bridge::gtk
