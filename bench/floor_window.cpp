// The floor under the desktop's start: the least a GTK window with a sandboxed web view needs to show a page
// of its own and hear from it. The page comes from a custom scheme, adds 20 rows to its document and posts one
// script message; once the frame that shows the rows was drawn it posts a second. The program prints
// "message" and "drawn" on its standard output as each arrives, then ends. It takes the same rendering
// choices as the desktop: the engine's sandbox where bubblewrap can run, and no accelerated compositing nor
// DMA-BUF renderer where OpenGL would be drawn by the processor (a virtual X server).
//
// With NORVANE_FLOOR_HOME_FACES set, the rows are drawn in the ten faces (size and weight, the text's face
// or the code's) that the desktop's home page draws in its first view, in turn, so that the floor also pays
// the engine's cost of finding each face once.
//
// With NORVANE_FLOOR_COPY naming a folder, the page is a static copy of the desktop's home page instead: the
// folder's index.html (the home page's first view with its data, as the desktop drew it, without the page's
// own scripts) and style.css (the page's style sheet). The same script posts the same two messages; it
// adds no rows.
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "norvane/desktop/bridge/software_rendering_probe.hpp"

namespace {

constexpr char page[] = R"HTML(<!doctype html>
<html><head><meta charset="utf-8"><title>floor</title><script type="module" src="/page.js"></script></head>
<body><ul id="rows"></ul></body></html>)HTML";

constexpr char script[] = R"JS(const rows = document.getElementById('rows') ?? { appendChild() {} };
const text = 'sans-serif';
const code = '"DejaVu Sans Mono", monospace';
const faces = location.search === '?home-faces' ? [
  ['11.666667px', 400, text], ['12px', 400, text], ['12.6px', 400, text], ['12px', 400, code], ['14px', 400, text],
  ['14px', 600, text], ['14px', 700, text], ['16px', 700, text], ['18.2px', 600, text], ['20px', 700, text],
] : [];
for (let index = 0; index < 20; ++index) {
  const row = document.createElement('li');
  row.textContent = 'Row ' + index;
  if (faces.length > 0) {
    const [size, weight, family] = faces[index % faces.length];
    Object.assign(row.style, { fontSize: size, fontWeight: String(weight), fontFamily: family });
  }
  rows.appendChild(row);
}
window.webkit.messageHandlers.floor.postMessage('message');
requestAnimationFrame(() => setTimeout(() => window.webkit.messageHandlers.floor.postMessage('drawn')));
)JS";

// The static copy's document and style sheet, read before the window is made; empty without a copy.
std::string copy_page;
std::string copy_style;

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), {}};
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const char* path = webkit_uri_scheme_request_get_path(request);
  const bool is_script = path != nullptr && std::strcmp(path, "/page.js") == 0;
  const bool is_style = path != nullptr && std::strcmp(path, "/style.css") == 0;
  const char* body = is_script ? script : is_style ? copy_style.c_str() : copy_page.empty() ? page : copy_page.c_str();
  const gsize size = std::strlen(body);
  GInputStream* stream = g_memory_input_stream_new_from_data(body, static_cast<gssize>(size), nullptr);
  WebKitURISchemeResponse* response = webkit_uri_scheme_response_new(stream, static_cast<gint64>(size));
  webkit_uri_scheme_response_set_content_type(response,
                                              is_script ? "text/javascript" : is_style ? "text/css" : "text/html");
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void on_message(WebKitUserContentManager*, WebKitJavascriptResult* result, gpointer) {
  JSCValue* value = webkit_javascript_result_get_js_value(result);
  char* text = jsc_value_to_string(value);
  std::printf("%s\n", text);
  std::fflush(stdout);
  const bool drawn = std::strcmp(text, "drawn") == 0;
  g_free(text);
  if (drawn) gtk_main_quit();
}

bool sandbox_runs() {
  if (::access("/usr/bin/bwrap", X_OK) != 0 || ::access("/usr/bin/xdg-dbus-proxy", X_OK) != 0) return false;
  return std::system("/usr/bin/bwrap --ro-bind / / --unshare-all --die-with-parent -- /bin/true 2>/dev/null") == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* copy = std::getenv("NORVANE_FLOOR_COPY"); copy != nullptr) {
    copy_page = file_text(std::string(copy) + "/index.html");
    copy_style = file_text(std::string(copy) + "/style.css");
    if (copy_page.empty()) return 2;
  }
  if (!gtk_init_check(&argc, &argv)) return 2;
  const bool software = norvane_desktop::bridge::gtk::probe_software_rendering();
  if (software) g_setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", FALSE);
  WebKitWebContext* context = webkit_web_context_new_ephemeral();
  if (sandbox_runs()) webkit_web_context_set_sandbox_enabled(context, TRUE);
  webkit_web_context_register_uri_scheme(context, "floor", &serve, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "floor");

  WebKitUserContentManager* content = webkit_user_content_manager_new();
  g_signal_connect(content, "script-message-received::floor", G_CALLBACK(&on_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(content, "floor");
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 1200, 813);
  GtkWidget* view =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  if (software) {
    webkit_settings_set_hardware_acceleration_policy(webkit_web_view_get_settings(WEBKIT_WEB_VIEW(view)),
                                                     WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
  }
  gtk_container_add(GTK_CONTAINER(window), view);
  const bool home_faces = std::getenv("NORVANE_FLOOR_HOME_FACES") != nullptr;
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view),
                           home_faces ? "floor://page/index.html?home-faces" : "floor://page/index.html");
  gtk_widget_show_all(window);
  g_signal_connect(window, "destroy", G_CALLBACK(&gtk_main_quit), nullptr);
  gtk_main();
  return 0;
}
