#include "norvane/desktop/bridge/shell.hpp"

#include <gdk/gdkx.h>
#include <gtk/gtk.h>
#include <libsoup/soup.h>
#include <webkit2/webkit2.h>

#include <dirent.h>
#include <fcntl.h>
#include <openssl/crypto.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <future>
#include <map>
#include <random>
#include <string_view>
#include <utility>

#include <boost/json/serialize.hpp>

#include "norvane/desktop/bridge/application_icon.hpp"
#include "norvane/desktop/bridge/permissions.hpp"
#include "norvane/desktop/bridge/start_trace.hpp"
#include "norvane/host_effects/child_process.hpp"
#include "norvane/platform/file_descriptor.hpp"
#include "norvane/platform/files.hpp"

namespace norvane_desktop::bridge {
namespace {

constexpr char label_key[] = "norvane-window-label";
constexpr char save_answer_key[] = "norvane-save-answer";
// Where the engine looks for its sandbox's helpers.
constexpr char bubblewrap[] = "/usr/bin/bwrap";
constexpr char dbus_proxy[] = "/usr/bin/xdg-dbus-proxy";
// The discard port of the loopback address: nothing listens there, so a connection through it fails at once.
constexpr char unreachable_proxy[] = "http://127.0.0.1:9";

using SaveDone = std::function<void(std::optional<SaveFileChoice>)>;

// Answers the save dialog `widget` held: once, by its response or by its end, whichever comes first.
void answer_save(GtkWidget* widget, std::optional<SaveFileChoice> choice) {
  auto* pending = static_cast<SaveDone*>(g_object_get_data(G_OBJECT(widget), save_answer_key));
  if (pending == nullptr || !*pending) return;
  SaveDone once = std::move(*pending);
  *pending = nullptr;
  once(std::move(choice));
}

struct Window {
  GtkWidget* window = nullptr;
  WebKitWebView* view = nullptr;
  // The page's document: the only one the view's main frame may show.
  std::string document;
  bool loaded = false;
  // Set from the end of the web process until the page has loaded again.
  bool recovering = false;
  PageReloadBudget reloads;
  GtkWidget* failure_dialog = nullptr;
  GdkEventButton last_press{};
  bool has_press = false;
  // While the close button waits on the page's word about unsaved work: the question, cancelled when the
  // answer no longer matters, and the deadline after which the window closes without it.
  GCancellable* close_question = nullptr;
  guint close_deadline = 0;
  GtkWidget* leave_dialog = nullptr;
  // What the view's policy has refused so far.
  std::uint64_t refused_navigations = 0;
};

// How long the close button waits for the page to say whether it holds unsaved work; a page that does not
// answer by then (busy, or gone) does not keep its window open, and a second press closes at once.
constexpr std::chrono::milliseconds close_question_limit{3000};

// The page's question before it is left with unsaved work, in its own language; null when it holds none.
constexpr char leave_question_script[] = "window.__NORVANE_LEAVE_QUESTION__?.() ?? null";

struct LeaveQuestion {
  std::string title;
  std::string message;
  std::string stay;
  std::string leave;
};

std::optional<std::string> string_member(JSCValue* value, const char* name) {
  JSCValue* member = jsc_value_object_get_property(value, name);
  std::optional<std::string> text;
  if (member != nullptr && jsc_value_is_string(member)) {
    char* chars = jsc_value_to_string(member);
    if (chars != nullptr && g_utf8_validate(chars, -1, nullptr) && chars[0] != '\0') text = chars;
    g_free(chars);
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

// The question as the page answered it; nothing when it holds no unsaved work or answered something else.
std::optional<LeaveQuestion> leave_question_of(JSCValue* value) {
  if (value == nullptr || !jsc_value_is_object(value)) return std::nullopt;
  auto title = string_member(value, "title");
  auto message = string_member(value, "message");
  auto stay = string_member(value, "stay");
  auto leave = string_member(value, "leave");
  if (!title || !message || !stay || !leave) return std::nullopt;
  return LeaveQuestion{std::move(*title), std::move(*message), std::move(*stay), std::move(*leave)};
}

std::string label_of(WebKitWebView* view) {
  const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(view), label_key));
  return label == nullptr ? std::string() : std::string(label);
}

// Ends a scheme request with an error instead of a response.
void fail(WebKitURISchemeRequest* request, GIOErrorEnum code, const char* message) {
  GError* error = g_error_new_literal(G_IO_ERROR, code, message);
  webkit_uri_scheme_request_finish_error(request, error);
  g_error_free(error);
}

void respond(WebKitURISchemeRequest* request, guint status, std::string_view content_type, std::string_view body,
             const std::vector<std::pair<std::string, std::string>>& headers) {
  const gsize size = body.size();
  GBytes* bytes = g_bytes_new(body.data(), size);
  GInputStream* stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_status(response, status, nullptr);
  webkit_uri_scheme_response_set_content_type(response, std::string(content_type).c_str());
  SoupMessageHeaders* soup_headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  for (const auto& [name, value] : headers) {
    soup_message_headers_append(soup_headers, name.c_str(), value.c_str());
  }
  webkit_uri_scheme_response_set_http_headers(response, soup_headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// Answers a message of the page's bridge while its handler runs, with {ok, text} (the command's answer as
// JSON text), or with null when the answer is handed over later (`late_answer_script`). The values are made
// in the message's own context, and only then: the engine keeps that context for the messages it turns
// into values and lets it go once they stop coming for a while, so a value made in it long after the
// message (its web process stopped meanwhile) would belong to a context the engine no longer serializes
// with. Consumes the reference on `reply` that was taken when the message arrived.
void answer_message(WebKitScriptMessageReply* reply, JSCContext* context, const Answer* answer) {
  if (answer == nullptr) {
    JSCValue* value = jsc_value_new_null(context);
    webkit_script_message_reply_return_value(reply, value);
    g_object_unref(value);
    webkit_script_message_reply_unref(reply);
    return;
  }
  start_trace::mark("answer");
  const std::string text = boost::json::serialize(answer->body);
  JSCValue* value = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* ok = jsc_value_new_boolean(context, answer->succeeded ? TRUE : FALSE);
  GBytes* bytes = g_bytes_new(text.data(), text.size());
  JSCValue* body = jsc_value_new_string_from_bytes(context, bytes);
  jsc_value_object_set_property(value, "ok", ok);
  jsc_value_object_set_property(value, "text", body);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(body);
  g_bytes_unref(bytes);
  g_object_unref(ok);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply);
}

// The script that hands a command's answer to the bridge's script in the shell's world, by the ticket its
// message came with: a call with the ticket, whether it succeeded and the answer's JSON text as literals.
std::string late_answer_script(std::string_view ticket, const Answer& answer) {
  const std::string text = boost::json::serialize(answer.body);
  std::string script;
  script.reserve(text.size() + text.size() / 8 + 96);
  script += "window.";
  script += bridge_late_answer;
  script += "(";
  script += boost::json::serialize(boost::json::value(boost::json::string_view(ticket.data(), ticket.size())));
  script += answer.succeeded ? ", true, " : ", false, ";
  script += boost::json::serialize(boost::json::value(text));
  script += ");";
  return script;
}

// A command as the page's bridge posts it: one string, its ticket, a newline, the command's name, a newline
// and its JSON arguments. None for anything else (an object, a Blob, a number), for a string without a
// ticket and for one longer than a ticket, a name and `limit` bytes of arguments, whose length is looked at
// before any of it is copied. The arguments are held in a buffer that wipes itself, and the engine's UTF-8
// copy is wiped before it is released.
struct PostedCommand {
  std::string ticket;
  std::string key;
  std::shared_ptr<bootstrap::FrameBuffer> body;
};

std::optional<PostedCommand> read_message(JSCValue* message, std::size_t limit) {
  if (message == nullptr || !jsc_value_is_string(message)) return std::nullopt;
  JSCValue* length = jsc_value_object_get_property(message, "length");
  const double units = length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : -1;
  if (length != nullptr) g_object_unref(length);
  // A UTF-8 text is at least as many bytes as its UTF-16 units.
  if (units < 0 || units > static_cast<double>(ticket_limit + 1 + command_name_limit + 1 + limit)) return std::nullopt;
  GBytes* bytes = jsc_value_to_string_as_bytes(message);
  if (bytes == nullptr) return std::nullopt;
  gsize size = 0;
  auto* data = static_cast<char*>(const_cast<gpointer>(g_bytes_get_data(bytes, &size)));
  const std::string_view whole(data == nullptr ? "" : data, size);
  std::optional<PostedCommand> posted;
  const std::size_t end_of_ticket = whole.find('\n');
  if (end_of_ticket != std::string_view::npos && is_ticket(whole.substr(0, end_of_ticket))) {
    const std::string_view text = whole.substr(end_of_ticket + 1);
    const std::size_t newline = text.find('\n');
    if (newline != std::string_view::npos && newline <= command_name_limit && text.size() - newline - 1 <= limit) {
      posted.emplace(PostedCommand{std::string(whole.substr(0, end_of_ticket)), std::string(text.substr(0, newline)),
                                   std::make_shared<bootstrap::FrameBuffer>()});
      posted->body->append(text.data() + newline + 1, text.size() - newline - 1);
    }
  }
  if (data != nullptr) OPENSSL_cleanse(data, size);
  g_bytes_unref(bytes);
  return posted;
}

// The longest address the page's own requests and navigations use: its documents, scripts, styles and images
// have short paths and a short query. A longer one is refused before anything of it is copied; the engine
// would otherwise keep it in this process (in a request, in the view's history) at two bytes a character.
constexpr std::size_t page_address_limit = 8192;

bool address_too_long(const char* uri) {
  return uri != nullptr && ::strnlen(uri, page_address_limit + 1) > page_address_limit;
}

// How often at most the toolkit's theme is written: each write reloads its style sheets and restyles every
// window, some milliseconds of the main loop.
constexpr guint theme_write_interval_ms = 100;

// Whether `uri` lies under the embedded page's origin. The prefix ends with the path's slash, so a longer
// host, a port or user information never passes.
bool on_page_origin(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string(page_origin) + "/");
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
  }
  return "ended";
}

// Whether OpenGL would be drawn by the processor here: an X server without direct rendering (DRI3 or DRI2),
// as a virtual X server is, leaves Mesa only its software rasteriser. The engine's accelerated compositing
// then gains nothing: it costs the web process about 100 MB more and runs it through that rasteriser, in
// which it has crashed. Elsewhere (a Wayland session, an X server with direct rendering) the engine keeps
// its own choice. Asking the server costs nothing, unlike making a GL context, which loads the driver.
bool software_rendering_uncached() {
  GdkDisplay* display = gdk_display_get_default();
  if (display == nullptr || !GDK_IS_X11_DISPLAY(display)) return false;
  Display* server = gdk_x11_display_get_xdisplay(display);
  int opcode = 0;
  int event = 0;
  int error = 0;
  return !XQueryExtension(server, "DRI3", &opcode, &event, &error) &&
         !XQueryExtension(server, "DRI2", &opcode, &event, &error);
}

bool software_rendering() {
  static const bool software = software_rendering_uncached();
  return software;
}

// The engine's renderer that hands its frames over as DMA-BUF buffers: where OpenGL is drawn by the processor
// it routes every frame through Mesa's software rasteriser, and setting it up loads that driver into this
// process before the first page can start (a sixth of a start here). The engine's shared-memory renderer
// draws the same page. The switch is read when the engine sets itself up, so it is set before the first
// context is made; a value the user set stays.
constexpr char dmabuf_renderer_switch[] = "WEBKIT_DISABLE_DMABUF_RENDERER";

// The size the window icon is loaded at. The embedded image is 1024 pixels square, which the toolkit's X11
// layer refuses as too large for the window manager's icon property (it takes at most 512 by 512), so the
// windows showed no icon at all; decoded at full size it also held 4 MiB for the whole run. 256 pixels is the
// largest size a panel or window switcher shows.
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

// Takes the group and other bits from everything below the open folder, never following a link: what the
// engine wrote in an earlier run becomes owner-only as well.
void tighten_tree(int folder, int depth = 0) {
  if (depth > 32) return;
  const int listed = ::dup(folder);
  if (listed < 0) return;
  DIR* stream = ::fdopendir(listed);
  if (stream == nullptr) {
    ::close(listed);
    return;
  }
  while (const dirent* entry = ::readdir(stream)) {
    const std::string_view name(entry->d_name);
    if (name == "." || name == "..") continue;
    norvane_platform::FileDescriptor opened(
        ::openat(::dirfd(stream), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!opened.valid() || ::fstat(opened.get(), &status) != 0) continue;
    if ((status.st_mode & 077) != 0) (void)::fchmod(opened.get(), status.st_mode & 0700);
    if (S_ISDIR(status.st_mode)) tighten_tree(opened.get(), depth + 1);
  }
  ::closedir(stream);
}

// The web context's own folders under the storage folder, each private to us (0700), as is whatever the
// engine left in them before: files owner-only, folders owner-only. None when they cannot be made private.
struct WebFolders {
  std::filesystem::path data;
  std::filesystem::path cache;
};

std::optional<WebFolders> private_web_folders(const std::filesystem::path& storage) {
  auto base = norvane_platform::files::PrivateDir::open_directory(storage, true);
  if (!base) return std::nullopt;
  auto data = base->child_dir("data");
  auto cache = base->child_dir("cache");
  if (!data || !cache) return std::nullopt;
  tighten_tree(data->native_handle());
  tighten_tree(cache->native_handle());
  return WebFolders{data->path(), cache->path()};
}

// Whether the engine's process sandbox can run here: its bubblewrap and D-Bus proxy are installed and
// bubblewrap may make the namespaces it needs (a container may forbid them). Without it the engine would
// fail to start its web process, so the view runs unsandboxed instead.
bool sandbox_available() {
  namespace child_process = norvane_desktop_host_effects::child_process;
  if (::access(bubblewrap, X_OK) != 0 || ::access(dbus_proxy, X_OK) != 0) return false;
  // The sandbox binds the accessibility bus's socket, beneath the runtime folder, by the path as the bus
  // address writes it, where a byte outside D-Bus's plain set stands escaped ("+" as "%2b"): such a folder
  // gives a path that does not exist, and the web process could not start.
  if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr) {
    const std::string_view folder(runtime);
    const bool plain = std::all_of(folder.begin(), folder.end(), [](char byte) {
      return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
             std::string_view("-_/\\*.").find(byte) != std::string_view::npos;
    });
    if (!plain) {
      std::fprintf(stderr,
                   "norvane-desktop: the page runs without the web engine's sandbox: the runtime folder "
                   "XDG_RUNTIME_DIR (%s) holds characters the sandbox cannot pass on\n",
                   runtime);
      return false;
    }
  }
  const auto probe = child_process::run(
      child_process::Command{.program = bubblewrap,
                             .arguments = {"--ro-bind", "/", "/", "--unshare-all", "--die-with-parent", "--", "/bin/true"},
                             .environment = {}},
      child_process::Limits{.timeout = std::chrono::seconds(10), .poll = std::chrono::milliseconds(5)});
  return probe && *probe == 0;
}

// The sandbox probe starts a process and waits for it, so it runs on a thread of its own while the engine
// sets itself up; it runs once per process.
const std::shared_future<bool>& sandbox_probe() {
  static const std::shared_future<bool> probe = std::async(std::launch::async, &sandbox_available).share();
  return probe;
}

WebKitWebContext* new_web_context(const std::optional<std::filesystem::path>& storage) {
  // Set before the probe's thread starts: the environment is changed while no thread of ours reads it.
  if (software_rendering()) g_setenv(dmabuf_renderer_switch, "1", FALSE);
  const std::shared_future<bool>& sandboxed = sandbox_probe();
  const auto folders = storage ? private_web_folders(*storage) : std::nullopt;
  WebKitWebsiteDataManager* manager =
      folders ? webkit_website_data_manager_new("base-data-directory", folders->data.c_str(), "base-cache-directory",
                                                folders->cache.c_str(), nullptr)
              : webkit_website_data_manager_new_ephemeral();
  // The page is local and reaches the desktop without the network, but the engine resolves names and opens
  // connections for hints (a preconnect link) and clicks that no content policy covers. Every such
  // connection goes to a proxy on a port where nothing listens, so no name is looked up and no host reached.
  WebKitNetworkProxySettings* nowhere = webkit_network_proxy_settings_new(unreachable_proxy, nullptr);
  webkit_website_data_manager_set_network_proxy_settings(manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, nowhere);
  webkit_network_proxy_settings_free(nowhere);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(manager);
  g_object_unref(manager);
  if (sandboxed.get()) webkit_web_context_set_sandbox_enabled(context, TRUE);
  start_trace::mark("web context");
  return context;
}

class GtkShell final : public Shell {
 public:
  GtkShell(const AssetTable& assets, ShellHooks hooks, const std::optional<std::filesystem::path>& web_storage)
      : assets_(assets), hooks_(std::move(hooks)) {
    policy_ = page_content_security_policy();
    current = this;
    (void)system_prefers_dark();
    context_ = new_web_context(web_storage);
    WebKitSecurityManager* security = webkit_web_context_get_security_manager(context_);
    webkit_security_manager_register_uri_scheme_as_secure(security, std::string(page_scheme).c_str());
    // The page's own scheme only: commands come as script messages, so the engine hands the desktop no
    // request body to read.
    webkit_web_context_register_uri_scheme(context_, std::string(page_scheme).c_str(), &GtkShell::serve_page,
                                           nullptr, nullptr);
  }

  ~GtkShell() override {
    current = nullptr;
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

  // The toolkit's dark preference as the system set it: read once, when the first shell of the process is
  // made, before any page chose a theme (the setting is the process's, and outlives a shell).
  static bool system_prefers_dark() {
    static const bool dark = [] {
      gboolean preferred = FALSE;
      g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferred, nullptr);
      return preferred != FALSE;
    }();
    return dark;
  }

  void create_window(const WindowConfig& config) override {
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
    g_object_set_data_full(G_OBJECT(entry.view), label_key, g_strdup(config.label.c_str()), g_free);
    g_signal_connect(entry.view, "decide-policy", G_CALLBACK(&GtkShell::on_decide_policy), this);
    g_signal_connect(entry.view, "load-changed", G_CALLBACK(&GtkShell::on_load_changed), this);
    g_signal_connect(entry.view, "web-process-terminated", G_CALLBACK(&GtkShell::on_web_process_terminated), this);
    g_signal_connect(entry.view, "button-press-event", G_CALLBACK(&GtkShell::on_button_press), this);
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

  bool has_window(std::string_view label) const override { return find(label) != nullptr; }

  bool show_window(std::string_view label, bool focus) override {
    Window* window = find(label);
    if (window == nullptr) return false;
    gtk_widget_show(window->window);
    if (focus) gtk_window_present(GTK_WINDOW(window->window));
    return true;
  }

  bool hide_window(std::string_view label) override {
    Window* window = find(label);
    if (window == nullptr) return false;
    gtk_widget_hide(window->window);
    return true;
  }

  std::optional<bool> is_visible(std::string_view label) const override {
    const Window* window = find(label);
    if (window == nullptr) return std::nullopt;
    return gtk_widget_get_visible(window->window) != FALSE;
  }

  bool page_loaded(std::string_view label) const override {
    const Window* window = find(label);
    return window != nullptr && shows_our_page(*window);
  }

  bool emit(std::string_view label, std::string_view event, const boost::json::value& payload) override {
    Window* window = find(label);
    if (window != nullptr && window->recovering) return true;
    if (window == nullptr || !shows_our_page(*window)) return false;
    const std::string script = "window.__NORVANE__.emit(" + boost::json::serialize(boost::json::value(event)) + ", " +
                               boost::json::serialize(payload) + ");";
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), -1, nullptr, nullptr, nullptr, nullptr, nullptr);
    return true;
  }

  void zoom(std::string_view label) override {
    Window* window = find(label);
    if (window == nullptr) return;
    if (gtk_window_is_maximized(GTK_WINDOW(window->window))) {
      gtk_window_unmaximize(GTK_WINDOW(window->window));
    } else {
      gtk_window_maximize(GTK_WINDOW(window->window));
    }
  }

  void minimize(std::string_view label) override {
    if (Window* window = find(label)) gtk_window_iconify(GTK_WINDOW(window->window));
  }

  void choose_save_file(std::string_view parent, const SaveFileDialog& dialog,
                        std::function<void(std::optional<SaveFileChoice>)> done) override {
    if (dialogs_closed_) {
      done(std::nullopt);
      return;
    }
    Window* owner = find(parent);
    GtkWidget* chooser = gtk_file_chooser_dialog_new(
        nullptr, owner ? GTK_WINDOW(owner->window) : nullptr, GTK_FILE_CHOOSER_ACTION_SAVE, "_Cancel",
        GTK_RESPONSE_CANCEL, "_Save", GTK_RESPONSE_ACCEPT, nullptr);
    gtk_window_set_modal(GTK_WINDOW(chooser), TRUE);
    gtk_window_set_destroy_with_parent(GTK_WINDOW(chooser), TRUE);
    gtk_file_chooser_set_do_overwrite_confirmation(GTK_FILE_CHOOSER(chooser), TRUE);
    gtk_file_chooser_set_current_name(GTK_FILE_CHOOSER(chooser), dialog.suggested_name.c_str());
    GtkFileFilter* filter = gtk_file_filter_new();
    gtk_file_filter_set_name(filter, dialog.filter_name.c_str());
    gtk_file_filter_add_pattern(filter, dialog.filter_pattern.c_str());
    gtk_file_chooser_add_filter(GTK_FILE_CHOOSER(chooser), filter);
    // The answer lives as long as the dialog; whichever of its answer and its end comes first answers.
    g_object_set_data_full(G_OBJECT(chooser), save_answer_key, new SaveDone(std::move(done)),
                           [](gpointer data) { delete static_cast<SaveDone*>(data); });
    g_signal_connect(chooser, "response", G_CALLBACK(+[](GtkDialog* self, gint response, gpointer) {
                       std::optional<SaveFileChoice> choice;
                       if (response == GTK_RESPONSE_ACCEPT) {
                         choice.emplace();
                         if (GFile* file = gtk_file_chooser_get_file(GTK_FILE_CHOOSER(self))) {
                           if (char* path = g_file_get_path(file)) {
                             choice->path = std::filesystem::path(path);
                             g_free(path);
                           }
                           g_object_unref(file);
                         }
                       }
                       answer_save(GTK_WIDGET(self), std::move(choice));
                       gtk_widget_destroy(GTK_WIDGET(self));
                     }),
                     nullptr);
    g_signal_connect(chooser, "destroy",
                     G_CALLBACK(+[](GtkWidget* self, gpointer) { answer_save(self, std::nullopt); }),
                     nullptr);
    gtk_widget_show(chooser);
  }

  void close_dialogs() override {
    dialogs_closed_ = true;
    GList* windows = gtk_window_list_toplevels();
    for (GList* each = windows; each != nullptr; each = each->next) {
      if (g_object_get_data(G_OBJECT(each->data), save_answer_key) != nullptr)
        gtk_widget_destroy(GTK_WIDGET(each->data));
    }
    g_list_free(windows);
  }

  void evaluate_for_testing(std::string_view label, std::string_view script,
                            std::function<void(std::optional<std::string>)> done) override {
    Window* window = find(label);
    if (window == nullptr) {
      done(std::nullopt);
      return;
    }
    auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
    const std::string text(script);
    webkit_web_view_evaluate_javascript(
        window->view, text.c_str(), -1, nullptr, nullptr, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<std::function<void(std::optional<std::string>)>> finish(
              static_cast<std::function<void(std::optional<std::string>)>*>(data));
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          if (value == nullptr) {
            (*finish)(std::nullopt);
            return;
          }
          char* json = jsc_value_to_json(value, 0);
          std::optional<std::string> text = json == nullptr ? std::nullopt : std::optional<std::string>(json);
          g_free(json);
          g_object_unref(value);
          (*finish)(std::move(text));
        },
        callback);
  }

  void set_close_question_limit_for_testing(std::chrono::milliseconds limit) override { close_question_limit_ = limit; }

  std::uint64_t refused_navigations_for_testing(std::string_view label) const override {
    const Window* window = find(label);
    return window == nullptr ? 0 : window->refused_navigations;
  }

  void request_close_for_testing(std::string_view label) override {
    if (Window* window = find(label)) gtk_window_close(GTK_WINDOW(window->window));
  }

  void screenshot_for_testing(std::string_view label, std::filesystem::path png,
                              std::function<void(bool)> done) override {
    Window* window = find(label);
    if (window == nullptr) {
      done(false);
      return;
    }
    struct Pending {
      std::filesystem::path png;
      std::function<void(bool)> done;
    };
    webkit_web_view_get_snapshot(
        window->view, WEBKIT_SNAPSHOT_REGION_VISIBLE, WEBKIT_SNAPSHOT_OPTIONS_NONE, nullptr,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<Pending> pending(static_cast<Pending*>(data));
          cairo_surface_t* surface = webkit_web_view_get_snapshot_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          bool written = false;
          if (surface != nullptr) {
            written = cairo_surface_write_to_png(surface, pending->png.c_str()) == CAIRO_STATUS_SUCCESS;
            cairo_surface_destroy(surface);
          }
          pending->done(written);
        },
        new Pending{std::move(png), std::move(done)});
  }

 private:
  Window* find(std::string_view label) {
    const auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : &found->second;
  }
  const Window* find(std::string_view label) const {
    const auto found = windows_.find(std::string(label));
    return found == windows_.end() ? nullptr : &found->second;
  }

  // The close button first asks the page whether it holds unsaved work, and asks the user when it does. A
  // press while the page is being asked, a page that cannot answer and a page that answers late all close:
  // the window is never kept open by a page that does not answer.
  static gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(widget), label_key));
    Window* window = shell->find(label == nullptr ? "" : label);
    if (window != nullptr && window->close_question == nullptr && window->leave_dialog == nullptr &&
        shows_our_page(*window) && !window->recovering) {
      shell->ask_page_before_close(*window);
    } else {
      shell->close_now(label == nullptr ? "" : label);
    }
    // The window is never destroyed while the program runs.
    return TRUE;
  }

  void close_now(std::string_view label) {
    if (Window* window = find(label)) {
      forget_close_question(*window);
      if (window->leave_dialog != nullptr) {
        gtk_widget_destroy(window->leave_dialog);
        window->leave_dialog = nullptr;
      }
    }
    if (hooks_.close_requested && !label.empty()) hooks_.close_requested(label);
  }

  static void forget_close_question(Window& window) {
    if (window.close_deadline != 0) g_source_remove(window.close_deadline);
    window.close_deadline = 0;
    if (window.close_question == nullptr) return;
    g_cancellable_cancel(window.close_question);
    g_object_unref(window.close_question);
    window.close_question = nullptr;
  }

  // The question's own reference to its cancellable and its window's label, for the answer's callback.
  struct CloseQuestion {
    GtkShell* shell;
    std::string label;
    GCancellable* cancellable;
  };

  void ask_page_before_close(Window& window) {
    window.close_question = g_cancellable_new();
    auto* question = new CloseQuestion{this, label_of(window.view), G_CANCELLABLE(g_object_ref(window.close_question))};
    window.close_deadline = g_timeout_add_full(
        G_PRIORITY_DEFAULT, static_cast<guint>(close_question_limit_.count()),
        +[](gpointer data) -> gboolean {
          auto* shell = current;
          const std::string label(static_cast<const char*>(data));
          if (shell == nullptr) return G_SOURCE_REMOVE;
          if (Window* window = shell->find(label)) window->close_deadline = 0;
          shell->close_now(label);
          return G_SOURCE_REMOVE;
        },
        g_strdup(question->label.c_str()), g_free);
    webkit_web_view_evaluate_javascript(
        window.view, leave_question_script, -1, nullptr, nullptr, window.close_question,
        [](GObject* source, GAsyncResult* result, gpointer data) {
          std::unique_ptr<CloseQuestion> asked(static_cast<CloseQuestion*>(data));
          JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, nullptr);
          const bool cancelled = g_cancellable_is_cancelled(asked->cancellable);
          g_object_unref(asked->cancellable);
          std::optional<LeaveQuestion> question = cancelled ? std::nullopt : leave_question_of(value);
          if (value != nullptr) g_object_unref(value);
          if (cancelled) return;
          Window* window = asked->shell->find(asked->label);
          if (window == nullptr) return;
          forget_close_question(*window);
          if (!question) {
            asked->shell->close_now(asked->label);
            return;
          }
          asked->shell->show_leave_dialog(*window, *question);
        },
        question);
  }

  enum LeaveAnswer : gint { leave_stay = 1, leave_go = 2 };

  // A native dialog, so that it shows even over a page busy with something else; the page's own words.
  void show_leave_dialog(Window& window, const LeaveQuestion& question) {
    window.leave_dialog =
        gtk_message_dialog_new(GTK_WINDOW(window.window), GTK_DIALOG_DESTROY_WITH_PARENT, GTK_MESSAGE_QUESTION,
                               GTK_BUTTONS_NONE, "%s", question.title.c_str());
    gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(window.leave_dialog), "%s", question.message.c_str());
    gtk_dialog_add_buttons(GTK_DIALOG(window.leave_dialog), question.stay.c_str(), leave_stay,
                           question.leave.c_str(), leave_go, nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(window.leave_dialog), leave_stay);
    gtk_window_set_modal(GTK_WINDOW(window.leave_dialog), TRUE);
    g_object_set_data_full(G_OBJECT(window.leave_dialog), label_key, g_strdup(label_of(window.view).c_str()), g_free);
    g_signal_connect(window.leave_dialog, "response", G_CALLBACK(&GtkShell::on_leave_answer), this);
    gtk_widget_show(window.leave_dialog);
  }

  // Escape and the dialog's own close button keep the window open, as "stay" does.
  static void on_leave_answer(GtkDialog* dialog, gint answer, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const auto* chars = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), label_key));
    const std::string label = chars == nullptr ? std::string() : std::string(chars);
    Window* window = shell->find(label);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (window == nullptr) return;
    window->leave_dialog = nullptr;
    if (answer == leave_go) shell->close_now(label);
  }

  // A page counts as loaded, and gets the desktop's events, only while the view shows the embedded origin.
  static bool shows_our_page(const Window& window) {
    return window.loaded && on_page_origin(webkit_web_view_get_uri(window.view));
  }

  // Every view stays on the embedded origin: a navigation, a redirect or a new window elsewhere is ignored.
  // A link to the web goes out through the external-link command and its checks, never into a view. A
  // navigation goes only to the window's own document, so that the view never shows one of the page's
  // stylesheets or scripts as if it were the page; frames are refused by the page's policy.
  static gboolean on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type,
                                   gpointer data) {
    Window* window = static_cast<GtkShell*>(data)->find(label_of(view));
    bool allowed = false;
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
      WebKitURIResponse* response =
          webkit_response_policy_decision_get_response(WEBKIT_RESPONSE_POLICY_DECISION(decision));
      allowed = on_page_origin(webkit_uri_response_get_uri(response));
    } else {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      allowed = window != nullptr && uri != nullptr && !address_too_long(uri) && is_page_document(uri, window->document);
    }
    if (allowed) return FALSE;
    webkit_policy_decision_ignore(decision);
    if (window != nullptr) ++window->refused_navigations;
    return TRUE;
  }

  // A web process that ended leaves its view blank: the page is loaded again in a new one, and reads its
  // state (and any confirmation still waiting) afresh. A page that keeps ending its process is not loaded
  // again and again: the user is asked instead.
  static void on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                        gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const std::string label = label_of(view);
    Window* window = shell->find(label);
    if (window == nullptr) return;
    window->loaded = false;
    const bool again = window->reloads.take(PageReloadBudget::Clock::now());
    std::fprintf(stderr, "norvane-desktop: the web process of window \"%s\" %s; %s\n", label.c_str(),
                 termination_text(reason), again ? "loading its page again" : "asking the user");
    if (again) {
      shell->reload(*window);
    } else {
      window->recovering = false;
      shell->show_failure_dialog(*window);
    }
  }

  void reload(Window& window) {
    window.recovering = true;
    webkit_web_view_load_uri(window.view, window.document.c_str());
  }

  enum DialogAnswer : gint { dialog_reload = 1, dialog_quit = 2 };

  // A native dialog, since the page cannot show anything: load the page once more, or quit.
  void show_failure_dialog(Window& window) {
    if (window.failure_dialog != nullptr) return;
    window.failure_dialog = gtk_message_dialog_new(GTK_WINDOW(window.window), GTK_DIALOG_DESTROY_WITH_PARENT,
                                                   GTK_MESSAGE_ERROR, GTK_BUTTONS_NONE,
                                                   "The Norvane window stopped working");
    gtk_message_dialog_format_secondary_text(
        GTK_MESSAGE_DIALOG(window.failure_dialog),
        "Its content ended unexpectedly several times within a minute. You can try to load it again or quit.");
    gtk_dialog_add_buttons(GTK_DIALOG(window.failure_dialog), "_Load Again", dialog_reload, "_Quit", dialog_quit,
                           nullptr);
    gtk_dialog_set_default_response(GTK_DIALOG(window.failure_dialog), dialog_quit);
    g_object_set_data_full(G_OBJECT(window.failure_dialog), label_key, g_strdup(label_of(window.view).c_str()),
                           g_free);
    g_signal_connect(window.failure_dialog, "response", G_CALLBACK(&GtkShell::on_failure_answer), this);
    gtk_widget_show(window.failure_dialog);
  }

  static void on_failure_answer(GtkDialog* dialog, gint answer, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const auto* label = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), label_key));
    Window* window = shell->find(label == nullptr ? "" : label);
    gtk_widget_destroy(GTK_WIDGET(dialog));
    if (window == nullptr) return;
    window->failure_dialog = nullptr;
    if (answer == dialog_quit) {
      if (shell->hooks_.quit_requested) shell->hooks_.quit_requested();
      return;
    }
    if (answer == dialog_reload) {
      window->reloads.reset();
      (void)window->reloads.take(PageReloadBudget::Clock::now());
      shell->reload(*window);
    }
  }

  static void on_load_changed(WebKitWebView* view, WebKitLoadEvent event, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    start_trace::mark(event == WEBKIT_LOAD_STARTED     ? "load started"
                      : event == WEBKIT_LOAD_COMMITTED ? "load committed"
                      : event == WEBKIT_LOAD_FINISHED  ? "load finished"
                                                       : "load redirected");
    if (Window* window = shell->find(label_of(view))) {
      window->loaded = event == WEBKIT_LOAD_FINISHED;
      if (window->loaded) window->recovering = false;
    }
  }

  // The page shows no script dialog (alert, confirm, prompt, the question before unloading): the engine would
  // lay its text out here, on the main loop, in a dialog that is not the page's. Each is answered at once as
  // its dismissal: confirm and the unload question are not confirmed, prompt gets no text.
  static gboolean on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    switch (webkit_script_dialog_get_dialog_type(dialog)) {
      case WEBKIT_SCRIPT_DIALOG_CONFIRM:
      case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
      case WEBKIT_SCRIPT_DIALOG_ALERT:
      case WEBKIT_SCRIPT_DIALOG_PROMPT: break;
    }
    return TRUE;
  }

  static gboolean on_button_press(GtkWidget* widget, GdkEventButton* event, gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    if (Window* window = shell->find(label_of(WEBKIT_WEB_VIEW(widget)))) {
      window->last_press = *event;
      window->has_press = true;
    }
    return FALSE;
  }

  static void serve_page(WebKitURISchemeRequest* request, gpointer) {
    GtkShell* shell = current;
    if (shell == nullptr) {
      fail(request, G_IO_ERROR_CLOSED, "the window shell is gone");
      return;
    }
    if (address_too_long(webkit_uri_scheme_request_get_uri(request))) {
      fail(request, G_IO_ERROR_INVALID_ARGUMENT, "the address is too long");
      return;
    }
    const char* path = webkit_uri_scheme_request_get_path(request);
    start_trace::mark(std::string("serve ") + (path == nullptr ? "" : path));
    auto served = shell->assets_.serve(path == nullptr ? "" : path);
    if (!served) {
      fail(request, G_IO_ERROR_NOT_FOUND, served.error().c_str());
      return;
    }
    std::vector<std::pair<std::string, std::string>> headers{{"Cache-Control", "no-store"}};
    if (served->is_html) {
      headers.emplace_back("Content-Security-Policy", shell->policy_);
    }
    const std::string_view bytes(reinterpret_cast<const char*>(served->bytes.data()), served->bytes.size());
    respond(request, 200, served->mime_type, bytes, headers);
  }

  // Each window has its own content manager, so that a message names the window it came from: the bridge's
  // two halves and the plug-in scripts, and the message handler the bridge posts to.
  WebKitUserContentManager* new_content_manager(const std::string& label) {
    WebKitUserContentManager* content = webkit_user_content_manager_new();
    const std::string allowed = std::string(page_origin) + "/*";
    const gchar* allow_list[] = {allowed.c_str(), nullptr};
    const auto add_script = [&](std::string_view script, const char* world) {
      const std::string text(script);
      WebKitUserScript* user_script =
          world == nullptr
              ? webkit_user_script_new(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                       WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, allow_list, nullptr)
              : webkit_user_script_new_for_world(text.c_str(), WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                                                 WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, world, allow_list,
                                                 nullptr);
      webkit_user_content_manager_add_script(content, user_script);
      webkit_user_script_unref(user_script);
    };
    const std::string world(bridge_world_name);
    for (std::string_view script : shell_scripts()) add_script(script, nullptr);
    add_script(bridge_world_script(), world.c_str());
    g_object_set_data_full(G_OBJECT(content), label_key, g_strdup(label.c_str()), g_free);
    // The handler exists only in the shell's world: the engine turns whatever is posted to it into a value in
    // this process, on the main loop, before the handler can look at it, so the page's scripts never post to
    // it themselves. They hand their command to the bridge's script in that world, which passes on a short
    // string and nothing else.
    const std::string name(message_handler_name);
    webkit_user_content_manager_register_script_message_handler_with_reply(content, name.c_str(), world.c_str());
    g_signal_connect(content, ("script-message-with-reply-received::" + name).c_str(),
                     G_CALLBACK(&GtkShell::on_message), nullptr);
    return content;
  }

  // A command the page posted. It counts as our page's only while the window shows the embedded origin.
  // Every message is replied to before this returns; a command's task answers later, by its ticket.
  static gboolean on_message(WebKitUserContentManager* content, JSCValue* message, WebKitScriptMessageReply* reply,
                             gpointer) {
    JSCContext* context = jsc_value_get_context(message);
    const auto answer = [reply, context](const Answer& answer) {
      webkit_script_message_reply_ref(reply);
      answer_message(reply, context, &answer);
    };
    GtkShell* shell = current;
    if (shell == nullptr) {
      answer(Answer{false, "the window shell is gone"});
      return TRUE;
    }
    auto posted = read_message(message, std::max(largest_body_limit(), plugin_body_limit));
    if (!posted) {
      answer(Answer{false, boost::json::value(arguments_refused_text)});
      return TRUE;
    }
    const auto* stored_label = static_cast<const char*>(g_object_get_data(G_OBJECT(content), label_key));
    const std::string label = stored_label == nullptr ? std::string() : std::string(stored_label);
    const Window* window = shell->find(label);
    const char* page_uri = window == nullptr ? nullptr : webkit_web_view_get_uri(window->view);
    const std::string page = page_uri == nullptr ? std::string() : std::string(page_uri);
    const std::string& key = posted->key;
    start_trace::mark("command " + key);
    const auto allowed = check_permission(PermissionRequest{key, label, label, on_page_origin(page_uri), page});
    if (!allowed) {
      answer(Answer{false, boost::json::value(allowed.error())});
      return TRUE;
    }

    if (key.starts_with("plugin:")) {
      // A plugin acts on the window itself, on the main loop; its arguments are short.
      std::expected<ReadArguments, std::string> read = std::unexpected(std::string(arguments_too_large_text));
      if (posted->body->size() <= plugin_body_limit) read = read_arguments(posted->body->view());
      answer(read ? shell->run_plugin(key, label, read->arguments) : Answer{false, boost::json::value(read.error())});
      return TRUE;
    }

    // The arguments travel as bytes to the command's task, which parses them there; longer than the command
    // takes, they are refused here.
    const CommandSpec* spec = find_command(key);
    if (posted->body->size() > (spec == nullptr ? 0 : body_limit(*spec))) {
      answer(Answer{false, boost::json::value(arguments_too_large_text)});
      return TRUE;
    }
    webkit_script_message_reply_ref(reply);
    answer_message(reply, context, nullptr);
    // From here on the answer goes to the page by its ticket, on the main loop, to whatever window then has
    // the label: nothing of the engine's is held while the command runs.
    const auto hand_over = [label, ticket = posted->ticket](const Answer& result) {
      if (GtkShell* now = current) now->hand_over_answer(label, ticket, result);
    };
    Invocation invocation{key, {}, label,
                          [hand_over](Answer result) {
                            run_on_main_loop([hand_over, result = std::move(result)] { hand_over(result); });
                          },
                          nullptr, std::move(posted->body)};
    if (!shell->hooks_.dispatch || !shell->hooks_.dispatch(invocation)) {
      hand_over(Answer{false, boost::json::value(command_not_found_text(key))});
    }
    return TRUE;
  }

  // Hands a command's answer to the bridge's script in the shell's own world of the window's page. A page
  // loaded since the command was posted has no such ticket and drops it.
  void hand_over_answer(const std::string& label, std::string_view ticket, const Answer& answer) {
    Window* window = find(label);
    if (window == nullptr || !shows_our_page(*window)) return;
    start_trace::mark("answer");
    std::string script = late_answer_script(ticket, answer);
    const std::string world(bridge_world_name);
    webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                        world.c_str(), nullptr, nullptr, nullptr, nullptr);
    OPENSSL_cleanse(script.data(), script.size());
  }

  Answer run_plugin(std::string_view key, std::string_view label, const boost::json::object& arguments) {
    Window* window = find(label);
    if (key == "plugin:clipboard-manager|write_text") {
      const auto* text = arguments.if_contains("text");
      if (text == nullptr || !text->is_string()) return Answer{false, "invalid args `text` for command `write_text`"};
      const std::string value(text->as_string());
      gtk_clipboard_set_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD), value.c_str(), static_cast<gint>(value.size()));
      return Answer{true, nullptr};
    }
    if (key == "plugin:window|set_theme") {
      // "system" gives the window back the preference it had before the page chose a theme, so that the
      // page's own reading of the system preference sees the system's and not the theme forced earlier.
      const auto* theme = arguments.if_contains("theme");
      const bool system = theme != nullptr && theme->is_string() && theme->as_string() == "system";
      const bool dark = system ? system_prefers_dark() : theme != nullptr && theme->is_string() && theme->as_string() == "dark";
      set_theme(dark);
      return Answer{true, nullptr};
    }
    if (key == "plugin:window|start_dragging") {
      if (window == nullptr || !window->has_press) return Answer{false, "no pointer press to drag from"};
      gtk_window_begin_move_drag(GTK_WINDOW(window->window), static_cast<gint>(window->last_press.button),
                                 static_cast<gint>(window->last_press.x_root),
                                 static_cast<gint>(window->last_press.y_root), window->last_press.time);
      return Answer{true, nullptr};
    }
    return Answer{false, boost::json::value(command_not_found_text(key))};
  }

  // Every write of the setting reloads the toolkit's style sheets and restyles every window, even when the
  // value stays; the page names its theme whenever it loads, so only a change is written. Whether it wrote.
  static bool write_theme(bool dark) {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean current = FALSE;
    g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
    if ((current != FALSE) == dark) return false;
    g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
    return true;
  }

  // A change is written at once, and then at most once an interval: a page that changes its theme again
  // meanwhile has only its last choice written when the interval ends.
  void set_theme(bool dark) {
    if (theme_timer_ != 0) {
      pending_dark_ = dark;
      return;
    }
    if (write_theme(dark)) theme_timer_ = g_timeout_add(theme_write_interval_ms, &GtkShell::on_theme_interval, this);
  }

  static gboolean on_theme_interval(gpointer data) {
    auto* shell = static_cast<GtkShell*>(data);
    const auto pending = std::exchange(shell->pending_dark_, std::nullopt);
    if (pending && write_theme(*pending)) return G_SOURCE_CONTINUE;
    shell->theme_timer_ = 0;
    return G_SOURCE_REMOVE;
  }

  static inline GtkShell* current = nullptr;
  guint theme_timer_ = 0;
  std::optional<bool> pending_dark_;
  const AssetTable& assets_;
  ShellHooks hooks_;
  std::string policy_;
  WebKitWebContext* context_ = nullptr;
  std::map<std::string, Window> windows_;
  bool dialogs_closed_ = false;
  std::chrono::milliseconds close_question_limit_ = close_question_limit;

};

}  // namespace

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

std::unique_ptr<Shell> Shell::create(const AssetTable& assets, ShellHooks hooks,
                                     const std::optional<std::filesystem::path>& web_storage) {
  return std::make_unique<GtkShell>(assets, std::move(hooks), web_storage);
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
