#include "norvane/product_session/text_rules.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace norvane_product_session::text_rules {
namespace {

std::string decimal_verdict(std::string_view text) {
  auto value = parse_canonical_decimal(text);
  if (!value) return "error: " + std::string(value.error());
  return std::to_string(*value);
}

TEST(CanonicalDecimal, AcceptsOnlyTheStandardDecimalFormOfAnUnsigned64BitValue) {
  struct DecimalRow {
    std::string_view text;
    std::string_view expected;
  };
  const DecimalRow rows[] = {
      {"0", "0"},
      {"42", "42"},
      {"18446744073709551615", "18446744073709551615"},
      {"00", "error: REQUEST_INVALID"},
      {"007", "error: REQUEST_INVALID"},
      {"+0", "error: REQUEST_INVALID"},
      {"-0", "error: REQUEST_INVALID"},
      {"+42", "error: REQUEST_INVALID"},
      {"7.0", "error: REQUEST_INVALID"},
      {"1e3", "error: REQUEST_INVALID"},
      {" 1", "error: REQUEST_INVALID"},
      {"1 ", "error: REQUEST_INVALID"},
      {"4 2", "error: REQUEST_INVALID"},
      {"", "error: REQUEST_INVALID"},
      {"0x1", "error: REQUEST_INVALID"},
      {"18446744073709551616", "error: REQUEST_INVALID"},
      {"99999999999999999999999", "error: REQUEST_INVALID"},
      {std::string_view("1\0", 2), "error: REQUEST_INVALID"},
  };
  for (const auto& row : rows) EXPECT_EQ(decimal_verdict(row.text), row.expected) << row.text;
}

TEST(CanonicalDecimal, WritesTheCanonicalForm) {
  EXPECT_EQ(canonical_decimal(0), "0");
  EXPECT_EQ(canonical_decimal(42), "42");
  EXPECT_EQ(canonical_decimal(UINT64_MAX), "18446744073709551615");
}

TEST(AdmittedLanguage, IsEnglishOrChineseByteForByte) {
  EXPECT_TRUE(admitted_language("en"));
  EXPECT_TRUE(admitted_language("zh"));
  const std::string_view refused_languages[] = {"EN",  "Zh",  "en-US", "zh-CN", "",
                                                "zh ", " en", "e",     "fr",    std::string_view("en\0", 3)};
  for (const auto refused : refused_languages) EXPECT_FALSE(admitted_language(refused)) << refused;
}

}  // namespace
}  // namespace norvane_product_session::text_rules
