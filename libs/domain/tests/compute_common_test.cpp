#include <gtest/gtest.h>

#include <string>

#include "norvane/domain/compute/common.hpp"
#include "norvane/domain/testing/allocation_counter.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::compute::common {
namespace {

using norvane_domain::testing::allocation_count;
using norvane_domain::testing::repeated;

TEST(UpstreamModelId, LengthInBytesEndsAndControls) {
  const std::string euro = "\xE2\x82\xAC";  // three bytes
  const std::pair<std::string, bool> cases[] = {
      {"gpt-5", true},
      {"claude-sonnet-4@20250514", true},
      {"models/gemini 2.5 pro:latest", true},  // inner spaces, '/', ':' and '.'
      {"Modèle-Ünï", true},
      {"", false},
      {std::string(512, 'a'), true},
      {std::string(513, 'a'), false},
      {repeated(euro, 170) + "ab", true},  // 512 bytes
      {repeated(euro, 171), false},        // 513 bytes in 171 characters
      {"\xE2\x80\x8Bmodel", true},         // U+200B is neither white space nor a control
      {" model", false},
      {"model ", false},
      {"\tmodel", false},
      {"model\t", false},
      {"\xC2\xA0model", false},  // no-break space
      {"model\xC2\xA0", false},
      {"\xE3\x80\x80model", false},  // ideographic space
      {"mo\tdel", false},
      {"mo\xC2\x85"
       "del",
       false},  // U+0085
      {"model\xC2\x85", false},
      {"mo\x7F"
       "del",
       false},
      {"mo\xC2\x9F"
       "del",
       false},
      {"mo\xC2\xA0"
       "del",
       true},  // white space inside is allowed
      {std::string("mo\0del", 6), false},
      {"mo\xFF"
       "del",
       false},  // not UTF-8
  };
  for (const auto& [text, valid] : cases) EXPECT_EQ(valid_upstream_model_id(text), valid) << text;
}

TEST(UpstreamModelId, ByteRulesDoNotAllocate) {
  const std::string model = repeated("\xE2\x82\xAC", 170) + "ab";
  const std::string identifier = "provider/" + std::string(200, 'm');
  allocation_count = 0;
  const bool model_valid = valid_upstream_model_id(model);
  const auto identifier_kind = validate_identifier(identifier);
  const std::size_t counted = allocation_count;
  EXPECT_TRUE(model_valid);
  EXPECT_EQ(identifier_kind, valid);
  EXPECT_EQ(counted, 0u);
  // The counter itself works: a copy of a long text allocates.
  allocation_count = 0;
  std::string copy = model;
  EXPECT_GT(allocation_count, 0u);
}

}  // namespace
}  // namespace norvane_domain::compute::common
