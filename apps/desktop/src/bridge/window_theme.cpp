#include <gtk/gtk.h>

#include <utility>

#include "gtk_shell.hpp"

// The toolkit's dark preference, which the page sets through its theme plug-in: only a change is written, and
// at most once an interval, since every write reloads the toolkit's style sheets and restyles every window.
namespace norvane_desktop::bridge::gtk {
namespace {

// How often at most the toolkit's theme is written: each write reloads its style sheets and restyles every
// window, some milliseconds of the main loop.
constexpr guint theme_write_interval_ms = 100;

}  // namespace

// The toolkit's dark preference as the system set it: read once, when the first shell of the process is
// made, before any page chose a theme (the setting is the process's, and outlives a shell).
bool GtkShell::system_prefers_dark() {
  static const bool dark = [] {
    gboolean preferred = FALSE;
    g_object_get(gtk_settings_get_default(), "gtk-application-prefer-dark-theme", &preferred, nullptr);
    return preferred != FALSE;
  }();
  return dark;
}

// Every write of the setting reloads the toolkit's style sheets and restyles every window, even when the
// value stays; the page names its theme whenever it loads, so only a change is written. Whether it wrote.
bool GtkShell::write_theme(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  if ((current != FALSE) == dark) return false;
  g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
  return true;
}

// A change is written at once, and then at most once an interval: a page that changes its theme again
// meanwhile has only its last choice written when the interval ends.
void GtkShell::set_theme(bool dark) {
  if (theme_timer_ != 0) {
    pending_dark_ = dark;
    return;
  }
  if (write_theme(dark)) theme_timer_ = g_timeout_add(theme_write_interval_ms, &GtkShell::on_theme_interval, this);
}

gboolean GtkShell::on_theme_interval(gpointer data) {
  auto* shell = static_cast<GtkShell*>(data);
  const auto pending = std::exchange(shell->pending_dark_, std::nullopt);
  if (pending && write_theme(*pending)) return G_SOURCE_CONTINUE;
  shell->theme_timer_ = 0;
  return G_SOURCE_REMOVE;
}

}  // namespace norvane_desktop::bridge::gtk
