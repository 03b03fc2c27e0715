#pragma once

#include <expected>
#include <string>
#include <string_view>

#include "norvane/platform/io_error.hpp"

namespace norvane_platform {

// The SHA-256 of a whole file, as 64 lower-case hex digits: read from its start through the open
// descriptor, 65,536 bytes at a time, so memory does not grow with the file.
std::expected<std::string, IoError> file_sha256_hex(int descriptor);

// The SHA-256 of the bytes, as 64 lower-case hex digits.
std::string sha256_hex(std::string_view bytes);

}  // namespace norvane_platform
