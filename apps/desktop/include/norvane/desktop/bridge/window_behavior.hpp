#pragma once

#include <chrono>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace norvane_desktop::bridge::window_behavior {

enum class TitlebarDoubleClickAction { zoom, minimize, do_nothing };

// The system setting's text: "none" does nothing, "minimize" minimises, anything else zooms.
TitlebarDoubleClickAction titlebar_double_click_action(std::string_view text);

// Runs a program found on PATH and answers its standard output. A child still running at the limit is
// killed and reaped: "TIMED_OUT"; "SPAWN_FAILED" or "EXIT_FAILED" otherwise.
std::expected<std::string, std::string> run_with_limit(std::span<const std::string> arguments,
                                                       std::chrono::milliseconds limit);

// GNOME's title-bar double-click setting, quotes removed; failures answer the empty text, which zooms.
std::string read_titlebar_double_click_setting(std::chrono::milliseconds limit = std::chrono::seconds(5));

}  // namespace norvane_desktop::bridge::window_behavior
