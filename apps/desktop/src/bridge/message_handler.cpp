#include "message_handler.hpp"

#include <openssl/crypto.h>

#include <algorithm>
#include <expected>

#include "gtk_shell.hpp"
#include "norvane/desktop/bridge/permissions.hpp"
#include "norvane/desktop/bridge/text_face.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/domain/json/write.hpp"
#include "page_scheme.hpp"

namespace norvane_desktop::bridge::gtk {
namespace {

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
  lifecycle::start_trace::mark("answer");
  // The engine copies the text into its string; the one written here is wiped once it has.
  std::string text = answer_text(*answer);
  JSCValue* value = jsc_value_new_object(context, nullptr, nullptr);
  JSCValue* ok = jsc_value_new_boolean(context, answer->succeeded ? TRUE : FALSE);
  GBytes* bytes = g_bytes_new_static(text.data(), text.size());
  JSCValue* body = jsc_value_new_string_from_bytes(context, bytes);
  g_bytes_unref(bytes);
  OPENSSL_cleanse(text.data(), text.size());
  jsc_value_object_set_property(value, "ok", ok);
  jsc_value_object_set_property(value, "text", body);
  webkit_script_message_reply_return_value(reply, value);
  g_object_unref(body);
  g_object_unref(ok);
  g_object_unref(value);
  webkit_script_message_reply_unref(reply);
}

}  // namespace

// The answer's JSON text goes as a string literal (JSON's string escapes are JavaScript's too), so that the
// page reads it with its lossless reader. Used for a text that is not UTF-8, which a call's arguments cannot
// carry.
std::string late_answer_script(std::string_view ticket, const Answer& answer) {
  std::string text = answer_text(answer);
  std::string script;
  script.reserve(text.size() + text.size() / 8 + 96);
  script += "window.";
  script += bridge_late_answer;
  script += "(";
  norvane_domain::json::write_string(script, ticket);
  script += answer.succeeded ? ", true, " : ", false, ";
  norvane_domain::json::write_string(script, text);
  script += ");";
  OPENSSL_cleanse(text.data(), text.size());
  return script;
}

GVariant* late_answer_arguments(std::string_view ticket, const Answer& answer) {
  // A string's bytes as the variant holds them: the text and its closing NUL, without a copy of a written
  // answer.
  auto written = answer.written ? answer.written : std::make_shared<const WrittenAnswer>(answer_text(answer));
  const std::string_view text = written->text();
  if (!written->known_utf8() && !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
    return nullptr;
  }
  const std::string_view held = written->with_nul();
  GBytes* text_bytes = g_bytes_new_static(held.data(), held.size());
  GVariant* body = g_variant_new_from_bytes(G_VARIANT_TYPE_STRING, text_bytes, TRUE);
  g_bytes_unref(text_bytes);
  const std::string ticket_text(ticket);
  GVariantBuilder builder;
  g_variant_builder_init(&builder, G_VARIANT_TYPE_VARDICT);
  g_variant_builder_add(&builder, "{sv}", "ticket", g_variant_new_string(ticket_text.c_str()));
  g_variant_builder_add(&builder, "{sv}", "text", body);
  GVariant* tree = g_variant_ref_sink(g_variant_builder_end(&builder));
  // The engine reads the arguments in their serialised form, which the toolkit would otherwise write into a
  // block of its own and free unwiped: they are serialised once, here, into a block that is wiped when the
  // variant lets it go, and the written text is let go at once.
  struct Serialised {
    std::unique_ptr<char[]> data;
    std::size_t size = 0;
    ~Serialised() { OPENSSL_cleanse(data.get(), size); }
  };
  auto* serialised = new Serialised{std::make_unique<char[]>(g_variant_get_size(tree)), g_variant_get_size(tree)};
  g_variant_store(tree, serialised->data.get());
  g_variant_unref(tree);
  GBytes* bytes = g_bytes_new_with_free_func(
      serialised->data.get(), serialised->size, [](gpointer data) { delete static_cast<Serialised*>(data); },
      serialised);
  GVariant* arguments = g_variant_new_from_bytes(G_VARIANT_TYPE_VARDICT, bytes, TRUE);
  g_bytes_unref(bytes);
  return arguments;
}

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

// Each window has its own content manager, so that a message names the window it came from: the bridge's
// two halves and the plug-in scripts, and the message handler the bridge posts to.
WebKitUserContentManager* GtkShell::new_content_manager(const std::string& label) {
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
  // In the shell's world too, so that the page's policy has no hash to add for it; the mark it leaves on the
  // root element is the page's all the same.
  const std::string face = text_face_script(sans_serif_text_.get());
  if (!face.empty()) add_script(face, world.c_str());
  g_object_set_data_full(G_OBJECT(content), label_key, g_strdup(label.c_str()), g_free);
  if (address_filter_ != nullptr) webkit_user_content_manager_add_filter(content, address_filter_);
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
gboolean GtkShell::on_message(WebKitUserContentManager* content, JSCValue* message,
                              WebKitScriptMessageReply* reply, gpointer) {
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
  lifecycle::start_trace::mark("command " + key);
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
  const auto hand_over = [label, ticket = posted->ticket, key](const Answer& result) {
    if (lifecycle::start_trace::enabled()) lifecycle::start_trace::mark("answer " + key);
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
// loaded since the command was posted has no such ticket and drops it. The page's first commands are often
// answered before its load has finished: the answer goes as soon as the document has committed.
void GtkShell::hand_over_answer(const std::string& label, std::string_view ticket, const Answer& answer) {
  Window* window = find(label);
  if (window == nullptr || !runs_our_page(*window)) return;
  ++window->answers_handed_over;
  const std::string world(bridge_world_name);
  if (GVariant* arguments = late_answer_arguments(ticket, answer)) {
    // Whether the command succeeded is written into the call: the engine takes no truth value as an argument.
    const std::string call = "window." + std::string(bridge_late_answer) + "(ticket, " +
                             (answer.succeeded ? "true" : "false") + ", text);";
    // The engine reads the arguments during the call and takes no reference of its own, floating or not: the
    // variant is sunk here and released after it, which lets the answer's bytes go and wipes them.
    g_variant_ref_sink(arguments);
    webkit_web_view_call_async_javascript_function(window->view, call.c_str(), static_cast<gssize>(call.size()),
                                                   arguments, world.c_str(), nullptr, nullptr, nullptr, nullptr);
    g_variant_unref(arguments);
    return;
  }
  std::string script = late_answer_script(ticket, answer);
  webkit_web_view_evaluate_javascript(window->view, script.c_str(), static_cast<gssize>(script.size()),
                                      world.c_str(), nullptr, nullptr, nullptr, nullptr);
  OPENSSL_cleanse(script.data(), script.size());
}

Answer GtkShell::run_plugin(std::string_view key, std::string_view label, const boost::json::object& arguments) {
  Window* window = find(label);
  if (key == "plugin:clipboard-manager|write_text") {
    const auto* text = arguments.if_contains("text");
    if (text == nullptr || !text->is_string()) return Answer{false, "invalid args `text` for command `write_text`"};
    // Only in answer to the user's own press of a button or a key in the window, a moment before; each press
    // lets one write through.
    const auto span = std::chrono::duration_cast<std::chrono::microseconds>(user_action_span).count();
    if (window == nullptr || !window->user_action || g_get_monotonic_time() - *window->user_action > span) {
      return Answer{false, "the clipboard is written only in answer to the user's action"};
    }
    window->user_action.reset();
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

}  // namespace norvane_desktop::bridge::gtk
