#include "norvane/desktop/bridge/refusals.hpp"

#include <initializer_list>
#include <utility>

#include "norvane/desktop/bridge/shell_constants.hpp"

namespace norvane_desktop::bridge {
namespace {

using FormValue = std::pair<std::string_view, std::string_view>;

// Whether the form names exactly these values, in this order: a form changed in the constants but not here
// fails the build rather than a refusal that lacks its command.
constexpr bool form_names(std::string_view form, std::initializer_list<std::string_view> expected) {
  const std::string_view* next = expected.begin();
  for (std::size_t open = form.find('{'); open != std::string_view::npos; open = form.find('{', open + 1)) {
    const std::size_t close = form.find('}', open);
    if (close == std::string_view::npos || next == expected.end()) return false;
    if (form.substr(open + 1, close - open - 1) != *next++) return false;
  }
  return next == expected.end();
}
static_assert(form_names(command_not_found_form, {"command"}));
static_assert(form_names(command_not_allowed_form, {"command"}));
static_assert(form_names(argument_failure_form, {"key", "command", "reason"}));

// The form with each name in braces replaced by its value; a value goes in as it is, never read as a form.
std::string filled_form(std::string_view form, std::initializer_list<FormValue> values) {
  std::string text;
  std::size_t at = 0;
  for (std::size_t open = form.find('{'); open != std::string_view::npos; open = form.find('{', at)) {
    const std::size_t close = form.find('}', open);
    text.append(form.substr(at, open - at));
    const std::string_view name = form.substr(open + 1, close - open - 1);
    for (const auto& [key, value] : values) {
      if (key == name) text.append(value);
    }
    at = close + 1;
  }
  text.append(form.substr(at));
  return text;
}

}  // namespace

std::string command_not_found_text(std::string_view command) {
  return filled_form(command_not_found_form, {{"command", command}});
}

std::string command_not_allowed_text(std::string_view command) {
  return filled_form(command_not_allowed_form, {{"command", command}});
}

std::string argument_failure_text(std::string_view command, std::string_view key, std::string_view reason) {
  return filled_form(argument_failure_form, {{"key", key}, {"command", command}, {"reason", reason}});
}

std::string missing_argument_text(std::string_view command, std::string_view key) {
  return argument_failure_text(command, key,
                               "command " + std::string(command) + " missing required key " + std::string(key));
}

}  // namespace norvane_desktop::bridge
