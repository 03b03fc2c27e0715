/*
 * Parses decimal prices into whole millionths of a unit, and validates and digests price targets.
 * Prices are handled in integers from start to end, so nothing is rounded: text that cannot be
 * held exactly is refused. A digest is given only for a target that passes validation.
 */
#include "norvane/domain/compute/source_price.hpp"

#include <algorithm>
#include <charconv>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "text_rules.hpp"

namespace norvane_domain::compute::source_price {

NORVANE_JSON_DEFINE(PriceUnknownReasonV1);
NORVANE_JSON_DEFINE(PriceUnitV1);
NORVANE_JSON_DEFINE(TokenRateV1);
NORVANE_JSON_DEFINE(TokenRatesV1);
NORVANE_JSON_DEFINE(PriceOriginV1);
NORVANE_JSON_DEFINE(PriceFactRefV1);
NORVANE_JSON_DEFINE(PriceGenerationRefV1);
NORVANE_JSON_DEFINE(PriceReferenceOfferV1);
NORVANE_JSON_DEFINE(SourcePriceSettingV1);
NORVANE_JSON_DEFINE(PriceBillingContextV1);
NORVANE_JSON_DEFINE(PriceValuationKindV1);
NORVANE_JSON_DEFINE(PriceModelIdentityV1);
NORVANE_JSON_DEFINE(PriceTargetV1);
NORVANE_JSON_DEFINE(FrozenPriceQuoteV1);

namespace {

constexpr std::uint8_t malformed_value = 17;

// True for empty text as well, so callers test for emptiness themselves.
bool all_digits(std::string_view text) { return std::ranges::all_of(text, text_rules::is_ascii_digit); }

// Tests the form alone: three capital ASCII letters, so "ZZZ" passes.
bool is_currency(std::string_view text) {
  if (text.size() != 3) return false;
  for (char c : text) {
    if (c < 'A' || c > 'Z') return false;
  }
  return true;
}

}  // namespace

// "12.5" splits into 12 and "5"; the fraction is scaled to 500'000 and the result is 12'500'000.
// Signs, exponents and spaces fail the digit checks.
std::expected<TokenRateV1::Known, std::uint8_t> TokenRateV1::parse_decimal(std::string_view text) {
  // Room for the 20 digits of the largest 64-bit whole part, the point and six fraction digits.
  constexpr std::size_t longest_text = 27;
  constexpr std::size_t fraction_digits = 6;
  constexpr std::uint64_t micros_per_unit = 1'000'000;
  const auto refused = std::unexpected(malformed_value);

  if (text.empty() || text.size() > longest_text) return refused;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  // A second point lands in the fraction and fails its digit check.
  if (whole.empty() || !all_digits(whole)) return refused;
  // A point needs one to six digits after it: "5." is refused, and so is a seventh digit, even a
  // zero.
  if (point != std::string_view::npos &&
      (fraction.empty() || fraction.size() > fraction_digits || !all_digits(fraction))) {
    return refused;
  }

  std::uint64_t units = 0;
  const auto read = std::from_chars(whole.data(), whole.data() + whole.size(), units);
  if (read.ec != std::errc()) return refused;  // more than 64 bits
  std::uint64_t micros = 0;
  for (char digit : fraction) micros = micros * 10 + static_cast<std::uint64_t>(digit - '0');
  // Pads the fraction to six places: "05" reads as 5 and is multiplied by ten four times, giving
  // 50'000.
  for (std::size_t scale = fraction.size(); scale < fraction_digits; ++scale) micros *= 10;

  std::uint64_t scaled = 0;
  std::uint64_t total = 0;
  // A whole part that fits 64 bits can still overflow once scaled; the largest price accepted is
  // 18446744073709.551615.
  if (__builtin_mul_overflow(units, micros_per_unit, &scaled) || __builtin_add_overflow(scaled, micros, &total)) {
    return refused;
  }
  return Known{total};
}

// The explicit return type of the lambda matters: without it the id would be returned by value and
// the reference would dangle. The result refers into this object.
const std::string& PriceModelIdentityV1::id() const {
  return std::visit([](const auto& model) -> const std::string& { return model.id; }, *this);
}

// Returns the code of the first check that fails, so the order of the checks decides which one is
// reported.
std::uint8_t PriceTargetV1::validate() const {
  if (!workspace::WorkspaceId::parse(workspace_id.text())) return malformed_value;
  if (auto kind = common::validate_identifier(source_id); kind != common::valid) return kind;
  if (auto kind = common::validate_evidence(source_identity_digest.text()); kind != common::valid) return kind;
  if (auto kind = common::validate_identifier(model_identity.id()); kind != common::valid) return kind;
  if (!is_currency(currency)) return malformed_value;
  return common::valid;
}

std::expected<change::CanonicalDigest, std::uint8_t> PriceTargetV1::digest() const {
  if (auto kind = validate(); kind != common::valid) return std::unexpected(kind);
  // Covers the JSON value of the whole target, so a change to its encoding also changes the
  // digests of equal targets.
  return change::CanonicalDigest::of(json::codec::to_value(*this));
}

}  // namespace norvane_domain::compute::source_price
