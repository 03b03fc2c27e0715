#pragma once

#include <string_view>

namespace norvane_domain::text {

// An absolute path as the daemon takes one: 1 to 4096 bytes of UTF-8 without controls (U+0000 to U+001F,
// U+007F to U+009F), beginning with "/". Nothing else is looked at: no normalisation and no file-system
// access.
bool absolute_path(std::string_view path);

}  // namespace norvane_domain::text
