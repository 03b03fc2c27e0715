#include "norvane/desktop/random_id.hpp"

#include "norvane/platform/random_id.hpp"

namespace norvane_desktop {

// One generator serves the desktop and the product session.
std::string lower_hex(std::span<const unsigned char> bytes) { return norvane_platform::lower_hex(bytes); }

std::expected<std::string, std::string> random_id() { return norvane_platform::random_id(); }

}  // namespace norvane_desktop
