#pragma once

#include <string>
#include <string_view>

// The texts the shell turns a command down with before its body runs. Each is made from its form in
// shell_constants.hpp, where a name in braces stands for a value: the page reads the same forms to tell the
// refusals apart and to find the command and the key in them, so the two cannot drift apart in wording.
namespace norvane_desktop::bridge {

// A name the dispatcher did not handle (`command_not_found_form`).
std::string command_not_found_text(std::string_view command);
// A command the calling window or page may not use (`command_not_allowed_form`).
std::string command_not_allowed_text(std::string_view command);
// An argument that did not read (`argument_failure_form`), with the reader's reason.
std::string argument_failure_text(std::string_view command, std::string_view key, std::string_view reason);
// The argument failure for a required key that is missing: the body does not run.
std::string missing_argument_text(std::string_view command, std::string_view key);

}  // namespace norvane_desktop::bridge
