#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/domain/testing/records.hpp"

namespace norvane_application_api::test_support {
using namespace norvane_domain::testing;
namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;

// `text` with its first `from` replaced by `to`; a case that names a piece the text lacks fails.
inline std::string replaced(std::string_view text, std::string_view from, std::string_view to) {
  std::string result(text);
  const auto at = result.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) result.replace(at, from.size(), to);
  return result;
}

}  // namespace norvane_application_api::test_support
