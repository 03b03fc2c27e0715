#pragma once

#include <string_view>

namespace norvane_domain::publication {

// The reference rule of the publication projection: 1 to 256 bytes of ASCII letters, digits, "-", ".",
// "/", ":" and "_", with no "//" and no "..". Unlike plan identifiers, a leading or trailing "/" and ":"
// are allowed.
bool valid_reference(std::string_view text);

}  // namespace norvane_domain::publication
