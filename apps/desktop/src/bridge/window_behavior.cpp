/*
 * Reads the desktop's setting for a double click on a title bar and turns its text into an action.
 * The reader returns bare text without white space or quotes around it, and empty text when it
 * gets none. The parser accepts any text and falls back to zoom, so a failed read also ends as
 * zoom.
 */
#include "norvane/desktop/bridge/window_behavior.hpp"

#include <glib.h>

#include "norvane/host_effects/host_tools.hpp"

namespace norvane_desktop::bridge::window_behavior {
namespace {

namespace host_tools = norvane_desktop_host_effects::host_tools;

std::string_view trimmed(std::string_view text) {
  const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; };
  while (!text.empty() && space(text.front())) text.remove_prefix(1);
  while (!text.empty() && space(text.back())) text.remove_suffix(1);
  return text;
}

std::string lower_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

// White space and ASCII case do not matter: " Minimize\n" becomes "minimize". Quotes are not
// removed here, so "'none'" with its quotes would mean zoom.
TitlebarDoubleClickAction titlebar_double_click_action(std::string_view text) {
  const std::string word = lower_ascii(trimmed(text));
  if (word == "none") return TitlebarDoubleClickAction::do_nothing;
  if (word == "minimize") return TitlebarDoubleClickAction::minimize;
  return TitlebarDoubleClickAction::zoom;
}

std::string read_titlebar_double_click_setting(std::chrono::milliseconds limit) {
  const auto tools = host_tools::linux_backend(
      {.release_key = std::nullopt, .limits = {.title_bar = limit, .poll = std::chrono::milliseconds(20)}});
  const auto output = tools->title_bar_setting();
  if (!output || !g_utf8_validate_len(output->data(), output->size(), nullptr)) return {};
  // gsettings prints the value as a GVariant text: a string in single quotes.
  std::string_view text = trimmed(*output);
  // The size check keeps a lone quote, which is both first and last character, from counting as a
  // pair.
  if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') text = text.substr(1, text.size() - 2);
  return std::string(text);
}

}  // namespace norvane_desktop::bridge::window_behavior
