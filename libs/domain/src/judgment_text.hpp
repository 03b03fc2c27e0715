#pragma once

#include <string_view>

// The text notions of judgment settings and decision definitions. Internal to the domain library.
namespace norvane_domain::judgment_text {

// Empty once Unicode White_Space is removed from both ends.
bool blank(std::string_view text);
// Holds a control character other than TAB, LF and CR (judge texts may span lines). Text that is not
// UTF-8 counts as holding one.
bool has_forbidden_character(std::string_view text);

}  // namespace norvane_domain::judgment_text
