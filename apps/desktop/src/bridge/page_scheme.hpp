#pragma once

#include <cstddef>
#include <string>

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

// The outer bound, far above `page_address_limit`: the engine copies every subresource request into this
// process (to track the load, then as the scheme's request) before the scheme's handler sees it, so a
// request at an address of this length or more is held back in the web process by a content filter and
// never reaches the desktop. The filter is loaded (compiled the first time) beside the first page load and
// applies once ready; until then, and without a storage folder to keep it in, only the handler's own check
// refuses such a request, after its address was copied.
inline constexpr std::size_t filtered_address_length = 65536;
// The filter's rules: block every load whose address has `filtered_address_length` characters or more
// (the rules have no counted repetition, so the pattern spells out each character).
std::string address_filter_rules();

// Whether `uri` lies under the embedded page's origin. The prefix ends with the path's slash, so a longer
// host, a port or user information never passes.
bool on_page_origin(const char* uri);

}  // namespace norvane_desktop::bridge::gtk
