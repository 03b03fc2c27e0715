#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace norvane_desktop::bootstrap {

// A failure told by its code alone, as the host authority's roads answer (the registrations, the recovery,
// the stop for an upgrade): the code is what the command that asked hands on. A failed start is a
// `StartFailure` instead, told by its kind.
inline std::unexpected<std::string> code_failure(std::string_view code) { return std::unexpected(std::string(code)); }

}  // namespace norvane_desktop::bootstrap
