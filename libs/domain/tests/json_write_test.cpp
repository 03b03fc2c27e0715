#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {
namespace {

TEST(JsonWrite, FloatLayout) {
  struct Case {
    double value;
    const char* text;
  };
  const Case cases[] = {
      {5.0, "5.0"},
      {0.1, "0.1"},
      {1.25e-5, "0.0000125"},
      {1e21, "1e+21"},
      {1e15, "1000000000000000.0"},
      {1e16, "1e+16"},
      {5e-324, "5e-324"},
      {1.7976931348623157e308, "1.7976931348623157e+308"},
      {1.2345678901234568e20, "1.2345678901234568e+20"},
      {0.0, "0.0"},
      {-0.0, "-0.0"},
      {0.000001, "1e-6"},
      {0.00001, "0.00001"},
      {0.001234, "0.001234"},
      {1.5e-7, "1.5e-7"},
      {12.34, "12.34"},
      {1.0, "1.0"},
      {100.0, "100.0"},
      {-2.5e20, "-2.5e+20"},
      {123456.789, "123456.789"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_compact(Value(c.value)), c.text) << c.text;
  }
}

TEST(JsonWrite, FloatsRoundTripThroughTheParser) {
  const double values[] = {0.1, 1.0 / 3, 2.0 / 3e-300, 9007199254740993.0, 1e-7, 123e18, 4.9406564584124654e-324};
  for (double value : values) {
    auto text = to_compact(Value(value));
    auto back = parse(text);
    ASSERT_TRUE(back) << text;
    EXPECT_EQ(back->get_double(), value) << text;
  }
}

TEST(JsonWrite, Integers) {
  EXPECT_EQ(to_compact(Value(std::uint64_t{0})), "0");
  EXPECT_EQ(to_compact(Value(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
  EXPECT_EQ(to_compact(Value(std::numeric_limits<std::int64_t>::min())), "-9223372036854775808");
  EXPECT_EQ(to_compact(Value(std::int64_t{42})), "42");
}

TEST(JsonWrite, StringEscapes) {
  EXPECT_EQ(to_compact(Value("\t\x01/\"é")), "\"\\t\\u0001/\\\"é\"");
  EXPECT_EQ(to_compact(Value("\b\f\n\r\\\x1f\x7f")), "\"\\b\\f\\n\\r\\\\\\u001f\x7f\"");
  EXPECT_EQ(to_compact(Value("")), "\"\"");
}

TEST(JsonWrite, CompactKeepsStoredOrderAndWritesNoWhiteSpace) {
  auto value = parse(R"( { "b" : [ 1 , { } , [ ] ] , "a" : null , "c" : true } )");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact(*value), R"({"b":[1,{},[]],"a":null,"c":true})");
}

TEST(JsonWrite, CanonicalSortsMembersByUtf8Bytes) {
  Object object;
  for (const char* name : {"é", "z", "aa", "a", "B"}) object[name] = 1;
  EXPECT_EQ(to_canonical(object), R"({"B":1,"a":1,"aa":1,"z":1,"é":1})");
  EXPECT_EQ(to_canonical(*parse(R"({"b":1,"a":[{"d":true,"c":null}]})")), R"({"a":[{"c":null,"d":true}],"b":1})");
  // The tree itself is left as it was.
  EXPECT_EQ(to_compact(object), R"({"é":1,"z":1,"aa":1,"a":1,"B":1})");
}

TEST(JsonWrite, Pretty) {
  auto value = parse(R"({"schema_version":1,"desired":{"address":"127.0.0.1","ports":[1,2],"e":{},"l":[]}})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_pretty(*value),
            "{\n"
            "  \"schema_version\": 1,\n"
            "  \"desired\": {\n"
            "    \"address\": \"127.0.0.1\",\n"
            "    \"ports\": [\n"
            "      1,\n"
            "      2\n"
            "    ],\n"
            "    \"e\": {},\n"
            "    \"l\": []\n"
            "  }\n"
            "}");
  EXPECT_EQ(to_pretty(Value(1.0)), "1.0");
}

}  // namespace
}  // namespace norvane_domain::json
