#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

// The stand-in daemon's reply data files: each holds one reply's data as compact JSON, so a record read
// from it must write back exactly the file's text, unless it holds a member written otherwise than read
// (a plan version's compiled plan), whose test then compares with that member replaced.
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

// One member of a reply data file's object, as compact text: the records nested in a reply whose whole
// record is not built here are read back from their place in it.
inline std::string standin_member(const norvane_domain::json::Value& object, std::string_view key) {
  const auto* member = object.is_object() ? object.as_object().if_contains(key) : nullptr;
  EXPECT_NE(member, nullptr) << key;
  return member ? norvane_domain::json::to_compact(*member) : std::string();
}

}  // namespace norvane_application_api::test_support
