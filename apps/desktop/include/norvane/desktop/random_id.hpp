#pragma once

#include <expected>
#include <span>
#include <string>

namespace norvane_desktop {

// Registration ids and capabilities: 32 bytes of the system entropy source as 64 lower-case hex digits, or
// "RANDOM_UNAVAILABLE". The entropy is wiped before it is released.
std::expected<std::string, std::string> random_id();

// Two lower-case digits per byte, zero-padded.
std::string lower_hex(std::span<const unsigned char> bytes);

}  // namespace norvane_desktop
