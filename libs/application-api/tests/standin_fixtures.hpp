#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "norvane/domain/testing/records.hpp"

// The stand-in daemon's reply data files: each holds one reply's data as compact JSON, so a record read
// from it must write back exactly the file's text.
namespace norvane_application_api::test_support {

inline std::string standin_fixture(std::string_view name) {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/" + std::string(name), std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  while (!content.empty() && (content.back() == '\n' || content.back() == '\r')) content.pop_back();
  return content;
}

template <class T>
void expect_fixture_round_trip(std::string_view name) {
  const std::string text = standin_fixture(name);
  EXPECT_EQ(norvane_domain::testing::from_value_written<T>(text), text) << name;
}

}  // namespace norvane_application_api::test_support
