// Fuzzes the parser of decimal token prices. Whatever the input, it ends in a rate or kind 17. Prices are
// money, so an accepted text must be the rate exactly: written back at six fraction digits it equals the
// text with its leading zeros dropped and its fraction padded, and it parses to the same rate again. A text
// of the accepted form whose value fits in 64 bits of micros is never refused.

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine.hpp"
#include "norvane/domain/compute/source_price.hpp"

namespace {

using norvane_domain::compute::source_price::TokenRateV1;

constexpr std::string_view largest = "18446744073709.551615";

bool digits(std::string_view text) {
  return std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string written(std::uint64_t micros) {
  std::string fraction = std::to_string(micros % 1'000'000);
  return std::to_string(micros / 1'000'000) + "." + std::string(6 - fraction.size(), '0') + fraction;
}

// The text as a rate written at six fraction digits, when it has the accepted form and fits; otherwise empty.
std::string expected_of(std::string_view text) {
  if (text.empty() || text.size() > 27) return {};
  const std::size_t point = text.find('.');
  std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point == std::string_view::npos ? std::string_view() : text.substr(point + 1);
  if (whole.empty() || !digits(whole)) return {};
  if (point != std::string_view::npos && (fraction.empty() || fraction.size() > 6 || !digits(fraction))) return {};
  while (whole.size() > 1 && whole.front() == '0') whole.remove_prefix(1);
  std::string normal = std::string(whole) + "." + std::string(fraction) + std::string(6 - fraction.size(), '0');
  // Equal lengths compare as numbers.
  if (normal.size() > largest.size() || (normal.size() == largest.size() && normal > largest)) return {};
  return normal;
}

bool run_one(std::string_view input) {
  auto rate = TokenRateV1::parse_decimal(input);
  const std::string expected = expected_of(input);
  if (!rate) {
    if (rate.error() != 17) norvane_fuzz::fail("a refusal is not kind 17");
    if (!expected.empty()) norvane_fuzz::fail("a decimal that fits was refused");
    return false;
  }
  if (expected.empty()) norvane_fuzz::fail("a text outside the decimal form was accepted");
  const std::string back = written(rate->micros_per_million_tokens);
  if (back != expected) norvane_fuzz::fail("the rate read is not the decimal given: " + back);
  auto again = TokenRateV1::parse_decimal(back);
  if (!again || *again != *rate) norvane_fuzz::fail("a rate written at six fraction digits reads differently");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  tuning.max_size = 64;
  tuning.dictionary = {".", "0", "1", "9", "000000", "999999", "18446744073709", ".551615", ".551616",
                       "+", "-", "e", "E", ",", "_", " ", "\t", "\xd9\xa1", "\xef\xbc\x91"};
  return norvane_fuzz::run_command_line(argc, argv, run_one, tuning);
}
