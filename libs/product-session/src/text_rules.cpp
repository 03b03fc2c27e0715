#include "norvane/product_session/text_rules.hpp"

#include <charconv>
#include <system_error>

#include "norvane/product_session/failure.hpp"

namespace norvane_product_session::text_rules {

bool admitted_language(std::string_view language) {
  return language == "en" || language == "zh";
}

std::expected<std::uint64_t, std::string_view> parse_canonical_decimal(std::string_view text) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Writing the value back and comparing refuses a sign, a leading zero and anything after the digits.
  if (error != std::errc{} || stop != end || canonical_decimal(value) != text) {
    return std::unexpected(failure::request_invalid);
  }
  return value;
}

std::string canonical_decimal(std::uint64_t value) {
  return std::to_string(value);
}

}  // namespace norvane_product_session::text_rules
