#include "page_scheme.hpp"

#include <libsoup/soup.h>

#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gtk_shell.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/platform/files.hpp"

namespace norvane_desktop::bridge::gtk {
namespace {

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

}  // namespace

bool address_too_long(const char* uri) {
  return uri != nullptr && ::strnlen(uri, page_address_limit + 1) > page_address_limit;
}

std::string address_filter_rules() {
  return R"([{"trigger":{"url-filter":"^)" + std::string(filtered_address_length, '.') +
         R"("},"action":{"type":"block"}}])";
}

// What the store calls back to: the shell, until it goes.
struct GtkShell::FilterWaiter {
  GtkShell* shell = nullptr;
  WebKitUserContentFilterStore* store = nullptr;
  ~FilterWaiter() { g_object_unref(store); }
};

namespace {

// The compiled filter's name in the store: a new bound is compiled anew.
std::string address_filter_name() { return "long-addresses-" + std::to_string(filtered_address_length); }

}  // namespace

// Loading the compiled filter, and compiling it when there is none (the first run, or an engine that no
// longer reads the one kept), runs on the engine's own threads; the main loop only adds it once ready.
void GtkShell::prepare_address_filter(const std::filesystem::path& storage) {
  auto folder = norvane_platform::files::PrivateDir::open_directory(storage / "filters", true);
  if (!folder) return;
  filter_waiter_ = std::make_shared<FilterWaiter>();
  filter_waiter_->shell = this;
  filter_waiter_->store = webkit_user_content_filter_store_new(folder->path().c_str());
  webkit_user_content_filter_store_load(filter_waiter_->store, address_filter_name().c_str(), nullptr,
                                        &GtkShell::on_address_filter_loaded,
                                        new std::shared_ptr<FilterWaiter>(filter_waiter_));
}

void GtkShell::on_address_filter_loaded(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<FilterWaiter>> waiter(static_cast<std::shared_ptr<FilterWaiter>*>(data));
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_load_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  if (filter != nullptr) {
    if ((*waiter)->shell != nullptr) (*waiter)->shell->use_address_filter(filter);
    webkit_user_content_filter_unref(filter);
    return;
  }
  if ((*waiter)->shell == nullptr) return;
  const std::string rules = address_filter_rules();
  GBytes* source = g_bytes_new(rules.data(), rules.size());
  webkit_user_content_filter_store_save(WEBKIT_USER_CONTENT_FILTER_STORE(store), address_filter_name().c_str(),
                                        source, nullptr, &GtkShell::on_address_filter_compiled, waiter.release());
  g_bytes_unref(source);
}

void GtkShell::on_address_filter_compiled(GObject* store, GAsyncResult* result, gpointer data) {
  std::unique_ptr<std::shared_ptr<FilterWaiter>> waiter(static_cast<std::shared_ptr<FilterWaiter>*>(data));
  WebKitUserContentFilter* filter =
      webkit_user_content_filter_store_save_finish(WEBKIT_USER_CONTENT_FILTER_STORE(store), result, nullptr);
  if (filter == nullptr) return;
  if ((*waiter)->shell != nullptr) (*waiter)->shell->use_address_filter(filter);
  webkit_user_content_filter_unref(filter);
}

// Every window's content manager takes the filter now, and a window made later takes it as it is made.
void GtkShell::use_address_filter(WebKitUserContentFilter* filter) {
  if (address_filter_ != nullptr) return;
  address_filter_ = webkit_user_content_filter_ref(filter);
  for (auto& [label, window] : windows_) {
    webkit_user_content_manager_add_filter(webkit_web_view_get_user_content_manager(window.view), address_filter_);
  }
}

bool on_page_origin(const char* uri) {
  return uri != nullptr && std::string_view(uri).starts_with(std::string(page_origin) + "/");
}

void GtkShell::serve_page(WebKitURISchemeRequest* request, gpointer) {
  GtkShell* shell = current;
  if (shell == nullptr) {
    fail(request, G_IO_ERROR_CLOSED, "the window shell is gone");
    return;
  }
  if (address_too_long(webkit_uri_scheme_request_get_uri(request))) {
    WebKitWebView* view = webkit_uri_scheme_request_get_web_view(request);
    if (Window* window = view == nullptr ? nullptr : shell->find(label_of(view))) ++window->refused_navigations;
    fail(request, G_IO_ERROR_INVALID_ARGUMENT, "the address is too long");
    return;
  }
  const char* path = webkit_uri_scheme_request_get_path(request);
  lifecycle::start_trace::mark(std::string("serve ") + (path == nullptr ? "" : path));
  auto served = shell->assets_.serve(path == nullptr ? "" : path);
  if (!served) {
    fail(request, G_IO_ERROR_NOT_FOUND, served.error().c_str());
    return;
  }
  std::vector<std::pair<std::string, std::string>> headers{{"Cache-Control", "no-store"}};
  if (served->is_html) {
    headers.emplace_back("Content-Security-Policy", shell->policy_.get());
  }
  const std::string_view bytes(reinterpret_cast<const char*>(served->bytes.data()), served->bytes.size());
  respond(request, 200, served->mime_type, bytes, headers);
}

// Every view stays on the embedded origin: a navigation, a redirect or a new window elsewhere is ignored.
// A link to the web goes out through the external-link command and its checks, never into a view. A
// navigation goes only to the window's own document, so that the view never shows one of the page's
// stylesheets or scripts as if it were the page; frames are refused by the page's policy.
gboolean GtkShell::on_decide_policy(WebKitWebView* view, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer data) {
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

}  // namespace norvane_desktop::bridge::gtk
