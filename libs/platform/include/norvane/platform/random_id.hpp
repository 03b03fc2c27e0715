#pragma once

#include <cstddef>
#include <expected>
#include <span>
#include <string>

// The one generator of random identifiers: request ids, idempotency keys, registration ids, capabilities,
// confirmation ids and protected-input ids all have this form.
namespace norvane_platform {

inline constexpr std::size_t random_id_bytes = 32;

// 32 bytes of the system entropy source as 64 lower-case hex digits, or "RANDOM_UNAVAILABLE". The entropy
// buffer is wiped before it is released; a failure is not retried.
std::expected<std::string, std::string> random_id();

// Two lower-case digits per byte, most significant first.
std::string lower_hex(std::span<const unsigned char> bytes);

}  // namespace norvane_platform
