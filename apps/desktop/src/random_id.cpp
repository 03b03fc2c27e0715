#include "norvane/desktop/random_id.hpp"

#include <openssl/crypto.h>
#include <unistd.h>

#include <array>

namespace norvane_desktop {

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
  std::array<unsigned char, 32> entropy{};
  const bool drawn = getentropy(entropy.data(), entropy.size()) == 0;
  std::string text = drawn ? lower_hex(entropy) : std::string();
  OPENSSL_cleanse(entropy.data(), entropy.size());
  if (!drawn) return std::unexpected(std::string("RANDOM_UNAVAILABLE"));
  return text;
}

}  // namespace norvane_desktop
