#include "norvane/desktop/bridge/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <future>
#include <string_view>
#include <utility>

#include "gtk_shell.hpp"
#include "norvane/desktop/bridge/application_icon.hpp"
#include "norvane/desktop/bridge/text_face.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/domain/json/write.hpp"
#include "page_scheme.hpp"
#include "web_context.hpp"

namespace norvane_desktop::bridge {
namespace gtk {
namespace {

// The size the window icon is loaded at. The icon's image is 1024 pixels square, which the toolkit's X11
// layer refuses as too large for the window manager's icon property (it takes at most 512 by 512), so the
// windows showed no icon at all; decoded at full size it also held 4 MiB for the whole run. 256 pixels is the
// largest size a panel or window switcher shows. The build embeds the image at this size already (see the
// desktop's CMakeLists.txt); the loader still asks for it, so that any other image is scaled to it too.
constexpr int window_icon_size = 256;

// Every window of the process shows the application's icon.
void set_default_icon() {
  const auto png = application_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (loader == nullptr) return;
  gdk_pixbuf_loader_set_size(loader, window_icon_size, window_icon_size);
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
  } else {
    gdk_pixbuf_loader_close(loader, nullptr);
  }
  g_object_unref(loader);
}

}  // namespace

GtkShell::GtkShell(const AssetTable& assets, ShellHooks hooks,
                   const std::optional<std::filesystem::path>& web_storage)
    : assets_(assets), hooks_(std::move(hooks)) {
  prepare_web_engine();
  // The policy hashes the shell's scripts, some milliseconds of the main loop at a start; only the page's
  // document needs it, served once the engine's web process runs.
  policy_ = std::async(std::launch::async, &page_content_security_policy).share();
  sans_serif_text_ =
      std::async(std::launch::async, [] { return interface_face_is_sans_serif(&fontconfig_face); }).share();
  current = this;
  (void)system_prefers_dark();
  context_ = new_web_context(web_storage);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
  webkit_security_manager_register_uri_scheme_as_secure(security, std::string(page_scheme).c_str());
  // The page's own scheme only: commands come as script messages, so the engine hands the desktop no
  // request body to read.
  webkit_web_context_register_uri_scheme(context_, std::string(page_scheme).c_str(), &GtkShell::serve_page,
                                         nullptr, nullptr);
  if (web_storage) prepare_address_filter(*web_storage);
}

GtkShell::~GtkShell() {
  current = nullptr;
  if (filter_waiter_) filter_waiter_->shell = nullptr;
  if (address_filter_ != nullptr) webkit_user_content_filter_unref(address_filter_);
  if (theme_timer_ != 0) g_source_remove(theme_timer_);
  if (pending_dark_) write_theme(*pending_dark_);
  for (auto& [label, window] : windows_) {
    forget_close_question(window);
    if (window.leave_dialog != nullptr) gtk_widget_destroy(window.leave_dialog);
    // Ending the web process as the view goes is no failure of the page.
    g_signal_handlers_disconnect_by_data(window.view, this);
    if (window.failure_dialog != nullptr) gtk_widget_destroy(window.failure_dialog);
    gtk_widget_destroy(window.window);
  }
  g_object_unref(context_);
}

void GtkShell::create_window(const WindowConfig& config) {
  Window& entry = windows_[config.label];
  entry.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(entry.window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, config.width, config.height);
  GdkGeometry hints{};
  hints.min_width = config.min_width;
  hints.min_height = config.min_height;
  gtk_window_set_geometry_hints(window, nullptr, &hints, GDK_HINT_MIN_SIZE);
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  if (config.center) gtk_window_set_position(window, GTK_WIN_POS_CENTER);
  if (config.maximized) gtk_window_maximize(window);
  g_object_set_data_full(G_OBJECT(entry.window), label_key, g_strdup(config.label.c_str()), g_free);
  g_signal_connect(entry.window, "delete-event", G_CALLBACK(&GtkShell::on_delete), this);

  WebKitUserContentManager* content = new_content_manager(config.label);
  entry.view = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context_, "user-content-manager", content, nullptr));
  g_object_unref(content);
  if (software_rendering()) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(entry.view),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  // While the start is traced the page says on its console when it has drawn its first view, and the engine
  // writes that to the standard output, where the harness that started the process sees it as it comes.
  if (lifecycle::start_trace::enabled()) {
    webkit_settings_set_enable_write_console_messages_to_stdout(webkit_web_view_get_settings(entry.view), TRUE);
  }
  g_object_set_data_full(G_OBJECT(entry.view), label_key, g_strdup(config.label.c_str()), g_free);
  g_signal_connect(entry.view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
  g_signal_connect(entry.view, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
  g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), this);
  g_signal_connect(entry.view, "button-press-event", G_CALLBACK(&GtkShell::on_button_press), this);
  g_signal_connect(entry.view, "key-press-event", G_CALLBACK(&GtkShell::on_key_press), this);
  g_signal_connect(entry.view, "script-dialog", G_CALLBACK(&GtkShell::on_script_dialog), nullptr);
  gtk_container_add(GTK_CONTAINER(entry.window), GTK_WIDGET(entry.view));
  gtk_widget_show(GTK_WIDGET(entry.view));
  entry.document = std::string(page_origin) + "/" + config.url;
  webkit_web_view_load_uri(entry.view, entry.document.c_str());
  // Once the page is on its way: the web process starts meanwhile, and the window is not yet shown.
  static const bool icon_set = (set_default_icon(), true);
  (void)icon_set;
  if (config.visible) gtk_widget_show(entry.window);
}

bool GtkShell::show_window(std::string_view label, bool focus) {
  Window* window = find(label);
  if (window == nullptr) return false;
  gtk_widget_show(window->window);
  if (focus) gtk_window_present(GTK_WINDOW(window->window));
  return true;
}

bool GtkShell::hide_window(std::string_view label) {
  Window* window = find(label);
  if (window == nullptr) return false;
  gtk_widget_hide(window->window);
  return true;
}

std::optional<WindowGeometry> GtkShell::window_geometry(std::string_view label) const {
  const Window* window = find(label);
  if (window == nullptr) return std::nullopt;
  WindowGeometry geometry;
  gtk_window_get_size(GTK_WINDOW(window->window), &geometry.width, &geometry.height);
  geometry.maximized = gtk_window_is_maximized(GTK_WINDOW(window->window)) != FALSE;
  return geometry;
}

std::optional<bool> GtkShell::is_visible(std::string_view label) const {
  const Window* window = find(label);
  if (window == nullptr) return std::nullopt;
  return gtk_widget_get_visible(window->window) != FALSE;
}

bool GtkShell::page_loaded(std::string_view label) const {
  const Window* window = find(label);
  return window != nullptr && shows_our_page(*window);
}

bool GtkShell::emit(std::string_view label, std::string_view event, const boost::json::value& payload) {
  Window* window = find(label);
  if (window != nullptr && window->recovering) return true;
  if (window == nullptr || !runs_our_page(*window)) return false;
  std::string script = "window.__NORVANE__.emit(";
  norvane_domain::json::write_string(script, event);
  script += ", ";
  norvane_domain::json::write_compact(script, payload);
  script += ");";
  webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
  return true;
}

void GtkShell::zoom(std::string_view label) {
  Window* window = find(label);
  if (window == nullptr) return;
  if (gtk_window_is_maximized(GTK_WINDOW(window->window))) {
    gtk_window_unmaximize(GTK_WINDOW(window->window));
  } else {
    gtk_window_maximize(GTK_WINDOW(window->window));
  }
}

void GtkShell::minimize(std::string_view label) {
  if (Window* window = find(label)) gtk_window_iconify(GTK_WINDOW(window->window));
}

Window* GtkShell::find(std::string_view label) {
  const auto found = windows_.find(std::string(label));
  return found == windows_.end() ? nullptr : &found->second;
}

const Window* GtkShell::find(std::string_view label) const {
  const auto found = windows_.find(std::string(label));
  return found == windows_.end() ? nullptr : &found->second;
}

// A page counts as loaded, and gets the desktop's events, only while the view shows the embedded origin.
bool GtkShell::shows_our_page(const Window& window) {
  return window.loaded && on_page_origin(webkit_web_view_get_uri(window.view));
}

bool GtkShell::runs_our_page(const Window& window) {
  return window.committed && on_page_origin(webkit_web_view_get_uri(window.view));
}

void GtkShell::on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  lifecycle::start_trace::mark(event == WEBKIT_LOAD_STARTED     ? "load started"
                    : event == WEBKIT_LOAD_COMMITTED ? "load committed"
                    : event == WEBKIT_LOAD_FINISHED  ? "load finished"
                                                     : "load redirected");
  if (Window* window = shell->find(label_of(view))) {
    window->committed = event == WEBKIT_LOAD_COMMITTED || event == WEBKIT_LOAD_FINISHED;
    window->loaded = event == WEBKIT_LOAD_FINISHED;
    if (window->committed) window->recovering = false;
  }
}

gboolean GtkShell::on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (Window* window = shell->find(label_of(WEBKIT_WEB_VIEW(widget)))) {
    window->last_press = *event;
    window->has_press = true;
    window->user_action = g_get_monotonic_time();
  }
  return FALSE;
}

gboolean GtkShell::on_key_press(GtkWidget* widget, GdkEventKey*, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  if (Window* window = shell->find(label_of(WEBKIT_WEB_VIEW(widget)))) window->user_action = g_get_monotonic_time();
  return FALSE;
}

}  // namespace gtk

bool PageReloadBudget::take(Clock::time_point now) {
  std::erase_if(taken_, [&](Clock::time_point taken) { return now - taken >= period; });
  if (taken_.size() >= limit) return false;
  taken_.push_back(now);
  return true;
}

bool is_page_document(std::string_view uri, std::string_view document) {
  const auto without_query = [](std::string_view address) { return address.substr(0, address.find_first_of("?#")); };
  return without_query(uri) == without_query(document);
}

void Shell::prepare_engine() { gtk::prepare_web_engine(); }

std::unique_ptr<Shell> Shell::create(const AssetTable& assets, ShellHooks hooks,
                                     const std::optional<std::filesystem::path>& web_storage) {
  return std::make_unique<gtk::GtkShell>(assets, std::move(hooks), web_storage);
}

void run_on_main_loop(std::function<void()> work) {
  auto* boxed = new std::function<void()>(std::move(work));
  // Always through a queued source: g_main_context_invoke would run the work on the calling thread
  // whenever the main thread happens to be between two iterations of its loop.
  g_idle_add_full(
      G_PRIORITY_DEFAULT,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()>*>(data))();
        return G_SOURCE_REMOVE;
      },
      boxed, [](gpointer data) { delete static_cast<std::function<void()>*>(data); });
}

}  // namespace norvane_desktop::bridge
