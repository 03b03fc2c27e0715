#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>

// Two text rules every session area shares: which languages a preview admits, and the canonical decimal
// text that the page's records carry unsigned 64-bit revisions in.
namespace norvane_product_session::text_rules {

// Exactly "en" or "zh", byte for byte: no other case, region, blank or empty text. Each caller answers a
// refusal with its own code. (commands::is_english is the other rule, which texts a message is written in.)
bool admitted_language(std::string_view language);

// The value of a canonical decimal text: one to twenty ASCII digits, no sign, blank, point or exponent, no
// leading zero unless the text is "0", at most 18446744073709551615. Any other text is "REQUEST_INVALID".
std::expected<std::uint64_t, std::string_view> parse_canonical_decimal(std::string_view text);

// The canonical decimal text of a value ("0" for zero).
std::string canonical_decimal(std::uint64_t value);

}  // namespace norvane_product_session::text_rules
