#include "window_dialogs.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <utility>

#include "gtk_shell.hpp"
#include "norvane/desktop/bridge/shell_constants.hpp"

namespace norvane_desktop::bridge::gtk {
namespace {

constexpr char save_answer_key[] = "norvane-save-answer";

using SaveDone = std::function<void(std::optional<SaveFileChoice>)>;

// Answers the save dialog `widget` held: once, by its response or by its end, whichever comes first.
void answer_save(GtkWidget* widget, std::optional<SaveFileChoice> choice) {
  auto* pending = static_cast<SaveDone*>(g_object_get_data(G_OBJECT(widget), save_answer_key));
  if (pending == nullptr || !*pending) return;
  SaveDone once = std::move(*pending);
  *pending = nullptr;
  once(std::move(choice));
}

// The page's question before it is left with unsaved work, in its own language; null when it holds none.
// The hook is the shell's own script's, which the page cannot replace.
const std::string leave_question_script = "window." + std::string(leave_question_hook) + "?.() ?? null";

// The member `name` of `value` when it is a text of 1 to `limit` UTF-16 units. Its length is read before
// anything is copied, so that a text far beyond the bound costs nothing.
std::optional<std::string> string_member(JSCValue* value, const char* name, std::size_t limit) {
  JSCValue* member = jsc_value_object_get_property(value, name);
  std::optional<std::string> text;
  if (member != nullptr && jsc_value_is_string(member)) {
    JSCValue* length = jsc_value_object_get_property(member, "length");
    const double units = length != nullptr && jsc_value_is_number(length) ? jsc_value_to_double(length) : 0;
    if (length != nullptr) g_object_unref(length);
    if (units >= 1 && units <= static_cast<double>(limit)) {
      char* chars = jsc_value_to_string(member);
      if (chars != nullptr && g_utf8_validate(chars, -1, nullptr) && chars[0] != '\0') text = chars;
      g_free(chars);
    }
  }
  if (member != nullptr) g_object_unref(member);
  return text;
}

const char* termination_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
    case WEBKIT_WEB_PROCESS_CRASHED: return "crashed";
    case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT: return "exceeded its memory limit";
    case WEBKIT_WEB_PROCESS_TERMINATED_BY_API: return "was ended by the program";
  }
  return "ended";
}

// The question's own reference to its cancellable and its window's label, for the answer's callback.
struct CloseQuestion {
  GtkShell* shell;
  std::string label;
  GCancellable* cancellable;
};

enum LeaveAnswer : gint { leave_stay = 1, leave_go = 2 };

enum DialogAnswer : gint { dialog_reload = 1, dialog_quit = 2 };

}  // namespace

// The question as the page answered it; nothing when it holds no unsaved work or answered something else.
std::optional<LeaveQuestion> leave_question_of(JSCValue* value) {
  if (value == nullptr || !jsc_value_is_object(value)) return std::nullopt;
  auto title = string_member(value, "title", leave_title_limit);
  auto message = string_member(value, "message", leave_message_limit);
  auto stay = string_member(value, "stay", leave_button_limit);
  auto leave = string_member(value, "leave", leave_button_limit);
  if (!title || !message || !stay || !leave) return std::nullopt;
  return LeaveQuestion{std::move(*title), std::move(*message), std::move(*stay), std::move(*leave)};
}

void GtkShell::choose_save_file(std::string_view parent, const SaveFileDialog& dialog,
                                std::function<void(std::optional<SaveFileChoice>)> done) {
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

void GtkShell::close_dialogs() {
  dialogs_closed_ = true;
  GList* windows = gtk_window_list_toplevels();
  for (GList* each = windows; each != nullptr; each = each->next) {
    if (g_object_get_data(G_OBJECT(each->data), save_answer_key) != nullptr)
      gtk_widget_destroy(GTK_WIDGET(each->data));
  }
  g_list_free(windows);
}

// The close button first asks the page whether it holds unsaved work, and asks the user when it does. A
// press while the page is being asked, a page that cannot answer and a page that answers late all close:
// the window is never kept open by a page that does not answer.
gboolean GtkShell::on_delete(GtkWidget* widget, GdkEvent*, gpointer data) {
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

void GtkShell::close_now(std::string_view label) {
  if (Window* window = find(label)) {
    forget_close_question(*window);
    if (window->leave_dialog != nullptr) {
      gtk_widget_destroy(window->leave_dialog);
      window->leave_dialog = nullptr;
    }
  }
  if (hooks_.close_requested && !label.empty()) hooks_.close_requested(label);
}

void GtkShell::forget_close_question(Window& window) {
  if (window.close_deadline != 0) g_source_remove(window.close_deadline);
  window.close_deadline = 0;
  if (window.close_question == nullptr) return;
  g_cancellable_cancel(window.close_question);
  g_object_unref(window.close_question);
  window.close_question = nullptr;
}

void GtkShell::ask_page_before_close(Window& window) {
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
      window.view, leave_question_script.c_str(), -1, nullptr, nullptr, window.close_question,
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

// A native dialog, so that it shows even over a page busy with something else; the page's own words.
void GtkShell::show_leave_dialog(Window& window, const LeaveQuestion& question) {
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
void GtkShell::on_leave_answer(GtkDialog* dialog, gint answer, gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const auto* chars = static_cast<const char*>(g_object_get_data(G_OBJECT(dialog), label_key));
  const std::string label = chars == nullptr ? std::string() : std::string(chars);
  Window* window = shell->find(label);
  gtk_widget_destroy(GTK_WIDGET(dialog));
  if (window == nullptr) return;
  window->leave_dialog = nullptr;
  if (answer == leave_go) shell->close_now(label);
}

// A web process that ended leaves its view blank: the page is loaded again in a new one, and reads its
// state (and any confirmation still waiting) afresh. A page that keeps ending its process is not loaded
// again and again: the user is asked instead.
void GtkShell::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason reason,
                                         gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const std::string label = label_of(view);
  Window* window = shell->find(label);
  if (window == nullptr) return;
  window->committed = false;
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

void GtkShell::reload(Window& window) {
  window.recovering = true;
  webkit_web_view_load_uri(window.view, window.document.c_str());
}

// A native dialog, since the page cannot show anything: load the page once more, or quit.
void GtkShell::show_failure_dialog(Window& window) {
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

void GtkShell::on_failure_answer(GtkDialog* dialog, gint answer, gpointer data) {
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

// The page shows no script dialog (alert, confirm, prompt, the question before unloading): the engine would
// lay its text out here, on the main loop, in a dialog that is not the page's. Each is answered at once as
// its dismissal: confirm and the unload question are not confirmed, prompt gets no text.
gboolean GtkShell::on_script_dialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
    case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    case WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM: webkit_script_dialog_confirm_set_confirmed(dialog, FALSE); break;
    case WEBKIT_SCRIPT_DIALOG_ALERT:
    case WEBKIT_SCRIPT_DIALOG_PROMPT: break;
  }
  return TRUE;
}

}  // namespace norvane_desktop::bridge::gtk
