#pragma once

#include <cstddef>

// The page's addresses: the embedded front end is served under its own scheme, from the asset table, with
// its content security policy on every document and nothing kept in a cache; an address longer than any the
// page uses is refused before anything of it is copied; and every view stays on the embedded origin, its
// main frame only ever on its window's own document (`GtkShell::serve_page`, `GtkShell::on_decide_policy`).
namespace norvane_desktop::bridge::gtk {

// `page_address_limit` (shell_constants.hpp) is the longest address the page's own requests, navigations
// and history entries use: its documents, scripts, styles and images have short paths and a short query. A
// longer one is refused before anything of it is copied; the engine would otherwise keep it in this process
// (in a request, in the view's history) at two bytes a character. The shell's script in the page's world
// refuses a history entry of such an address before the engine takes it.
bool address_too_long(const char* uri);

// Whether `uri` lies under the embedded page's origin. The prefix ends with the path's slash, so a longer
// host, a port or user information never passes.
bool on_page_origin(const char* uri);

}  // namespace norvane_desktop::bridge::gtk
