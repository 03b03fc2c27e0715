/*
 * Each function looks its window up by label and has an answer of its own for an unknown one:
 * nullopt, zero, false or no action. The script and the picture finish asynchronously, so their
 * done callback moves to the heap and is called from the main loop, which has to keep running
 * until then.
 */
#include <cairo.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <memory>
#include <utility>

#include "gtk_shell.hpp"

// What only tests call on the shell: a script run in a window's page, a close as the window manager asks it,
// and a picture of what a window shows.
namespace norvane_desktop::bridge::gtk {

// Hands done the script's value as JSON, so a text result abc arrives with its quotes, as "abc".
// It gets nullopt for an unknown label, a failed script or a value without a JSON form. For an
// unknown label done runs before this function returns.
void GtkShell::evaluate_for_testing(std::string_view label, std::string_view script,
                                    std::function<void(std::optional<std::string>)> done) {
  Window* window = find(label);
  if (window == nullptr) {
    done(std::nullopt);
    return;
  }
  auto* callback = new std::function<void(std::optional<std::string>)>(std::move(done));
  // The engine is told to read up to the terminating null (length -1), which a string_view does
  // not promise, hence the copy.
  const std::string text(script);
  webkit_web_view_evaluate_javascript(
      window->view, text.c_str(), -1, nullptr, nullptr, nullptr,
      [](GObject* source, GAsyncResult* result, gpointer data) {
        // Takes the callback back into ownership, so it is freed on both ways out.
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

std::uint64_t GtkShell::refused_navigations_for_testing(std::string_view label) const {
  const Window* window = find(label);
  return window == nullptr ? 0 : window->refused_navigations;
}

std::uint64_t GtkShell::answers_handed_over_for_testing(std::string_view label) const {
  const Window* window = find(label);
  return window == nullptr ? 0 : window->answers_handed_over;
}

void GtkShell::request_close_for_testing(std::string_view label) {
  // Asks through GTK's delete-event, so the handler connected in create_window decides what
  // happens, where destroying the widget would bypass it.
  if (Window* window = find(label)) gtk_window_close(GTK_WINDOW(window->window));
}

void GtkShell::screenshot_for_testing(std::string_view label, std::filesystem::path png,
                                      std::function<void(bool)> done) {
  Window* window = find(label);
  if (window == nullptr) {
    done(false);
    return;
  }
  struct Pending {
    std::filesystem::path png;
    std::function<void(bool)> done;
  };
  // Captures just the visible part of the page. A failed snapshot gives no surface, so done gets
  // false, as it does when the PNG cannot be written.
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

}  // namespace norvane_desktop::bridge::gtk
