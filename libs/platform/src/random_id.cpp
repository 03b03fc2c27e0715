#include "norvane/platform/random_id.hpp"

#include <string.h>
#include <unistd.h>

#include <array>

namespace norvane_platform {

std::string lower_hex(std::span<const unsigned char> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(bytes.size() * 2);
  for (unsigned char byte : bytes) {
    text.push_back(digits[byte >> 4]);
    text.push_back(digits[byte & 0x0f]);
  }
  return text;
}

std::expected<std::string, std::string> random_id() {
  std::array<unsigned char, random_id_bytes> entropy{};
  const bool drawn = getentropy(entropy.data(), entropy.size()) == 0;
  std::string text = drawn ? lower_hex(entropy) : std::string();
  // explicit_bzero is not optimised away, unlike a plain fill of a buffer about to die.
  explicit_bzero(entropy.data(), entropy.size());
  if (!drawn) return std::unexpected(std::string("RANDOM_UNAVAILABLE"));
  return text;
}

}  // namespace norvane_platform
