#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace norvane_desktop::bridge::window_behavior {

enum class TitlebarDoubleClickAction { zoom, minimize, do_nothing };

// The system setting's text: "none" does nothing, "minimize" minimises, anything else zooms.
TitlebarDoubleClickAction titlebar_double_click_action(std::string_view text);

// The desktop's title-bar double-click setting, read from GNOME's settings with the `gsettings` tool on
// PATH ("toggle-maximize", "minimize", "none", ...), quotes removed. A tool that is missing, fails, writes
// something other than UTF-8 or is still running at the limit (it is then killed) answers the empty
// text, which zooms.
std::string read_titlebar_double_click_setting(std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace norvane_desktop::bridge::window_behavior
