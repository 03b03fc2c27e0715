#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/null_resource.hpp>

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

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
      {116.98, "116.98"},
      {0.534246, "0.534246"},
      {871327.0, "871327.0"},
      {0.123456789, "0.123456789"},
      {0.1234567891, "0.1234567891"},
      {8388607.125, "8388607.125"},
      {8388608.5, "8388608.5"},
      {1e-7, "1e-7"},
      {0.30000000000000004, "0.30000000000000004"},
      {9007199254740991.0, "9007199254740991.0"},
      {9007199254740992.0, "9007199254740992.0"},
      // Nine to seventeen digits in every layout, followed by zeros where the layout has them.
      {126.84300000000002, "126.84300000000002"},
      {691.2239999999999, "691.2239999999999"},
      {1234567.8901234567, "1234567.8901234567"},
      {98765432.1, "98765432.1"},
      {8709915258194790.0, "8709915258194790.0"},
      {4503599627370500.0, "4503599627370500.0"},
      {1.2345678901e20, "1.2345678901e+20"},
      {0.000012345678901, "0.000012345678901"},
      {std::numeric_limits<double>::quiet_NaN(), "null"},
      {std::numeric_limits<double>::infinity(), "null"},
      {-std::numeric_limits<double>::infinity(), "null"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(to_compact(Value(c.value)), c.text) << c.text;
  }
}

// The float layout built a second way: std::to_chars' shortest scientific digits, placed by the rules.
std::string reference_layout(double value) {
  if (!std::isfinite(value)) return "null";
  const std::string sign = std::signbit(value) ? "-" : "";
  value = std::fabs(value);
  if (value == 0) return sign + "0.0";
  char buffer[64];
  const char* end = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific).ptr;
  const std::string scientific(buffer, static_cast<std::size_t>(end - buffer));
  const auto e = scientific.find('e');
  std::string digits = scientific.substr(0, e);
  std::erase(digits, '.');
  const int exponent = std::stoi(scientific.substr(e + 1));
  const int count = static_cast<int>(digits.size());
  if (exponent >= -5 && exponent < 0) return sign + "0." + std::string(-exponent - 1, '0') + digits;
  if (exponent >= 0 && exponent < count - 1) {
    return sign + digits.substr(0, exponent + 1) + "." + digits.substr(exponent + 1);
  }
  if (exponent >= count - 1 && exponent <= 15)
    return sign + digits + std::string(exponent - count + 1, '0') + ".0";
  const std::string mantissa = count > 1 ? digits.substr(0, 1) + "." + digits.substr(1) : digits;
  return sign + mantissa + (exponent > 0 ? "e+" : "e-") + std::to_string(std::abs(exponent));
}

std::string formatted(double value) {
  char buffer[32];
  return std::string(buffer, format_double(value, buffer));
}

TEST(JsonWrite, FloatsMatchTheReferenceLayout) {
  std::vector<double> values = {
      0.1 + 0.2,
      1e21,
      std::nextafter(1e21, 0.0),
      std::nextafter(1e21, 1e300),
      1e16,
      std::nextafter(1e16, 0.0),
      9007199254740992.0,
      9007199254740991.0,
      9007199254740993.0,
      5e-324,
      1e-323,
      std::numeric_limits<double>::denorm_min() * 10,
      std::numeric_limits<double>::min(),
      std::nextafter(std::numeric_limits<double>::min(), 0.0),
      std::nextafter(std::numeric_limits<double>::min(), 1.0),
      std::numeric_limits<double>::max(),
      std::nextafter(std::numeric_limits<double>::max(), 0.0),
      2.2250738585072014e-308,
      1.7976931348623157e308,
      -0.0,
      0.3,
      2.0 / 3,
      123456789012345678.0,
      4.35,
      0.000001,
      0.00001,
      1e23,
      8.41e21,
      5.0e-310,
  };
  // Every power of two and of ten, with its neighbours: the points where the spacing of doubles changes and
  // where the number of digits does.
  for (int e = -1074; e <= 1023; ++e) values.push_back(std::ldexp(1.0, e));
  for (int e = -323; e <= 308; ++e)
    values.push_back(std::strtod(("1e" + std::to_string(e)).c_str(), nullptr));
  const std::size_t powers = values.size();
  for (std::size_t i = 0; i < powers; ++i) {
    values.push_back(std::nextafter(values[i], 0.0));
    values.push_back(std::nextafter(values[i], std::numeric_limits<double>::infinity()));
  }
  // Integers, every size up to 2^53.
  for (std::uint64_t n = 1; n <= (std::uint64_t{1} << 53); n = n * 3 + 1) {
    values.push_back(static_cast<double>(n));
    values.push_back(static_cast<double>(n - 1) * 1000);
  }

  // Decimals of one to twelve places at every size from 0.00001 to beyond 2^23, with their neighbours: a
  // neighbour of a short decimal is not one, and the places past the ninth or a size past 2^23 are where
  // the written digits come from the general method instead.
  for (int places = 1; places <= 12; ++places) {
    const double scale = std::pow(10.0, places);
    for (double size = 0.00001; size < 3e7; size *= 7.3) {
      for (int k = 0; k < 8; ++k) {
        const double value = std::round(size * scale * (1 + k / 8.0)) / scale;
        values.push_back(value);
        values.push_back(std::nextafter(value, 0.0));
        values.push_back(std::nextafter(value, 1e300));
      }
    }
  }
  // The ends of the sizes those digits are written for, and the halves between doubles near 2^23.
  for (double edge : {0.00001, 8388608.0, 4194304.0, 1.0, 0.5, std::ldexp(1.0, -11), std::ldexp(1.0, -12)}) {
    double below = edge, above = edge;
    for (int i = 0; i < 4; ++i) {
      values.push_back(below = std::nextafter(below, 0.0));
      values.push_back(above = std::nextafter(above, 1e300));
    }
  }
  for (double value = 8388600.0; value < 8388616.0; value += 0.125) values.push_back(value);
  // Short decimals from 2^-13 to 2^-10, where the part of the billionths cut off stops fitting one word.
  for (std::uint64_t billionths = 122000; billionths < 977000; billionths += 997) {
    const double value = static_cast<double>(billionths) / 1e9;
    values.push_back(value);
    values.push_back(std::nextafter(value, 0.0));
  }

  std::mt19937_64 random(20261218);
  for (int i = 0; i < 40000; ++i) {
    // Any bit pattern (every exponent alike), values of the sizes records hold, short decimals and
    // subnormals.
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(static_cast<double>(random() % 1000000) / 1000000.0 * 1000.0);
    values.push_back(static_cast<double>(random() % 100000) / 100.0);
    values.push_back(std::bit_cast<double>(random() >> 12));
    values.push_back(static_cast<double>(random() % 10000000000) / 1e9);
    values.push_back(static_cast<double>(random() % 100000000000) / std::pow(10.0, 1 + random() % 12));
  }

  int mismatches = 0;
  for (double value : values) {
    const std::string text = formatted(value);
    if (text == reference_layout(value)) continue;
    ADD_FAILURE() << std::hexfloat << value << ": " << text << " instead of " << reference_layout(value);
    if (++mismatches == 20) break;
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
  EXPECT_EQ(to_compact(Value(std::int64_t{-7})), "-7");
  // Every digit count, at both of its ends.
  for (std::uint64_t power = 1; power <= 10000000000000000000u; power *= 10) {
    EXPECT_EQ(to_compact(Value(power)), std::to_string(power));
    EXPECT_EQ(to_compact(Value(power - 1)), std::to_string(power - 1));
    EXPECT_EQ(to_compact(Value(-static_cast<std::int64_t>(power / 10 * 9))),
              std::to_string(-static_cast<std::int64_t>(power / 10 * 9)));
    if (power == 10000000000000000000u) break;
  }
  // Short numbers are stored as whole words: what follows each one still lands right after its last digit.
  const Value packed = boost::json::array{
      std::uint64_t{7}, std::uint64_t{12345678}, std::int64_t{-1}, std::uint64_t{0}, "x", std::uint64_t{99},
      boost::json::object{{"n", 100000000}}, std::uint64_t{5}};
  EXPECT_EQ(to_compact(packed), R"([7,12345678,-1,0,"x",99,{"n":100000000},5])");
}

TEST(JsonWrite, StringEscapes) {
  EXPECT_EQ(to_compact(Value("\t\x01/\"é")), "\"\\t\\u0001/\\\"é\"");
  EXPECT_EQ(to_compact(Value("\b\f\n\r\\\x1f\x7f")), "\"\\b\\f\\n\\r\\\\\\u001f\x7f\"");
  EXPECT_EQ(to_compact(Value("")), "\"\"");
}

// A string's text as the rule says, one byte at a time: the two-letter escapes, \u00XX for the other bytes
// below U+0020, everything else as it is.
std::string quoted_by_rule(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\b': out += "\\b"; break;
      case '\t': out += "\\t"; break;
      case '\n': out += "\\n"; break;
      case '\f': out += "\\f"; break;
      case '\r': out += "\\r"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          static constexpr char hex[] = "0123456789abcdef";
          out += "\\u00";
          out.push_back(hex[static_cast<unsigned char>(c) >> 4]);
          out.push_back(hex[c & 0xf]);
        } else {
          out.push_back(c);
        }
    }
  }
  out.push_back('"');
  return out;
}

// The buffered writer checks runs of sixteen bytes and, at the end, words of sixteen, eight, four or single
// bytes that overlap; the general writer checks words of eight. Bytes that must be escaped, at every place of
// texts of every length up to three runs, and their neighbours that must not.
TEST(JsonWrite, StringsEscapeAlikeAtEveryLengthAndPlace) {
  const std::string filler = "a\xc3\xa9 !#[]\x7f~";
  for (std::size_t length = 0; length <= 50; ++length) {
    std::string clean;
    for (std::size_t i = 0; i < length; ++i) clean.push_back(filler[i % filler.size()]);
    for (std::size_t at = 0; at < std::max<std::size_t>(length, 1); ++at) {
      for (const char* special : {"\"", "\\", "\n", "\x01", "\x1f", "\"\\"}) {
        std::string text = clean;
        text.replace(std::min(at, text.size()), 0, special);
        std::string expected = quoted_by_rule(text);
        std::string written;
        write_string(written, text);
        EXPECT_EQ(written, expected) << length << " " << at;
        EXPECT_EQ(to_compact(Value(text)), expected) << length << " " << at;
        text.back() = '\t';
        expected = quoted_by_rule(text);
        written.clear();
        write_string(written, text);
        EXPECT_EQ(written, expected) << length << " " << at << " ending in a tab";
        EXPECT_EQ(to_canonical(Value(text)), expected) << length << " " << at << " ending in a tab";
      }
    }
  }
}

// Long strings are escaped in pieces, and text longer than the writer's buffer reaches the output in
// several: escapes on either side of a piece's end and of a buffer's, and names and strings past them.
TEST(JsonWrite, LongStringsEscapeAlikeAcrossPiecesAndBuffers) {
  for (std::size_t length : {1023, 1024, 1025, 1040, 2048, 8191, 8192, 8193, 20000}) {
    for (std::size_t at :
         {std::size_t{0}, std::size_t{1015}, std::size_t{1023}, std::size_t{1024}, length - 1}) {
      for (const char* special : {"\n", "\"", "\x01"}) {
        std::string text(length, 'x');
        for (std::size_t i = 0; i < length; i += 97) text[i] = static_cast<char>('a' + i % 26);
        text.replace(std::min(at, length - 1), 1, special);
        std::string quoted;
        write_string(quoted, text);
        const std::string first = "\"a\":" + quoted;
        const std::string second = quoted + ":1";
        const std::string expected = "prefix[" + quoted + ",{" + first + "," + second + "}]";
        // The name made of the text comes first in canonical order when the text is below "a".
        const std::string expected_canonical =
            text < "a" ? "prefix[" + quoted + ",{" + second + "," + first + "}]" : expected;
        Object object;
        object["a"] = text;
        object[text] = 1;
        const Value value = Array{Value(text), Value(object)};
        std::string compact = "prefix";
        write_compact(compact, value);
        EXPECT_EQ(compact, expected) << length << " " << at;
        std::string canonical = "prefix";
        write_canonical(canonical, value);
        EXPECT_EQ(canonical, expected_canonical) << length << " " << at;
      }
    }
  }
}

TEST(JsonWrite, CompactKeepsStoredOrderAndWritesNoWhiteSpace) {
  auto value = parse(R"( { "b" : [ 1 , { } , [ ] ] , "a" : null , "c" : true } )");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact(*value), R"({"b":[1,{},[]],"a":null,"c":true})");
}

// A parsed document written straight from its nodes gives the text of its collapsed tree, for the whole
// document and for every subtree in it.
TEST(JsonWrite, ParsedSubtreeWritesAsItsCollapsedTree) {
  const std::string long_text = [] {
    std::string text;
    for (int i = 0; i < 600; ++i) text += i % 7 == 0 ? "\\n\\\"\\u0001\\u00e9" : "abc\\/";
    return text;
  }();
  const std::string cases[] = {
      "null", "true", "false", "0", "-0", "-1", "18446744073709551615", "-9223372036854775808",
      "9223372036854775808", "-0.0", "0.5", "-2.5e-7", "1E300", "1e-320", "123456789012345678901234567890",
      "0.1", "-1.7976931348623157e308", R"("")", R"("plain")",
      R"("\"\\\/\b\f\n\r\t\u0000\u001f\u007f")", R"("\u00e9\u4e2d\ud83d\ude00 é中😀")",
      "\"" + long_text + "\"",
      "[]", "{}", "[[],{},[[]],{\"a\":{}}]", R"({"":0,"a":[1,-2,2.5,"x"],"b":{"c":null}})",
      R"( { "b" : [ 1 , { } , [ ] ] , "a" : null , "c" : true } )",
      // Repeated members: once, at the first place, with the last value, at every level.
      R"({"a":1,"b":2,"a":3})", R"({"a":{"x":1,"x":[2]},"b":0,"a":{"y":1,"y":2,"z":3,"y":4}})",
      R"([{"k":[1],"k":"v"},{"k":1,"k":{"k":2,"k":3}}])", R"({"a\u0000":1,"a":2,"a\u0000":3})",
  };
  const auto check = [](const std::string& text) {
    auto document = parse_document(text);
    ASSERT_TRUE(document) << text;
    for (std::uint32_t index = 0; index < document->size(); ++index) {
      std::string written = "prefix";
      write_compact(written, *document, index);
      EXPECT_EQ(written, "prefix" + to_compact(document->to_value(index))) << text << " at " << index;
    }
  };
  for (const std::string& text : cases) check(text);

  // A long page of records, larger than the writer's buffer many times over.
  std::string page = R"({"sessions":[)";
  for (int i = 0; i < 3000; ++i) {
    if (i != 0) page += ',';
    page += R"({"id":"s-)" + std::to_string(i) + R"(","title":"T\u00e9 \"q\" )" + std::to_string(i) +
            R"(","cost":)" + std::to_string(i * 0.25) + R"(,"n":-)" + std::to_string(i) +
            R"(,"tags":[],"meta":{},"seen":18446744073709551615,"seen":)" + std::to_string(i) + "}";
  }
  page += R"(],"next":null})";
  auto document = parse_document(page);
  ASSERT_TRUE(document);
  std::string written;
  write_compact(written, *document, 0);
  EXPECT_EQ(written, to_compact(document->to_value(0)));
}

// The bytes a subtree was read from stand for its compact text only when they are that text exactly: every
// subtree of a text the writer wrote is found as it is, and a text with any other spelling is not taken.
TEST(JsonWrite, CompactSourceIsTheWrittenTextOrNone) {
  const auto written_at = [](const Document& document, std::uint32_t index) {
    std::string written;
    write_compact(written, document, index);
    return written;
  };
  const std::string written_cases[] = {
      "null", "true", "false", "0", "-1", "18446744073709551615", "-9223372036854775808", R"("")",
      R"("\"\\\b\f\n\r\t\u0000\u0001\u001f)" "\x7f" R"( é中😀")", R"("a\\\"b\\")", "[]", "{}",
      "[[],{},[[]],{\"a\":{}}]", R"({"":0,"a":[1,-2,"x",true,null],"b":{"c":null,"d":[{}]}})",
      R"({"a\"":"b\\","c":["\u0019\u0000",{"\n":"\t"}]})",
  };
  for (const std::string& text : written_cases) {
    auto document = parse_document(text);
    ASSERT_TRUE(document) << text;
    for (std::uint32_t index = 0; index < document->size(); ++index) {
      const auto source = compact_source(text, *document, index);
      ASSERT_TRUE(source) << text << " at " << index;
      EXPECT_EQ(*source, written_at(*document, index)) << text << " at " << index;
    }
  }
  // Other spellings of the same values: the whole is refused, and what is found inside is still exact.
  const std::string other_cases[] = {
      "[ 0]", "[1, 2]", "{\"a\" :1}", "{\"a\":\n1}", "[1\t]", R"("\/")", R"("\u0041")", R"("\u001F")",
      R"("\u0008")", R"("\u000a")", R"("\u007f")", R"("\u0022")", R"("\u005c")", R"("\u00e9")", R"("\ud83d\ude00")", "1.0",
      "1e2", "-0", "0.5", "123456789012345678901234567890", R"({"a":1,"a":2})", R"([{"k":1,"k":1}])",
      R"({"outer" : {"a":[1,"\n"],"b":{"c":true}}, "x":[ 1 ]})", R"([ ["\/",[1,2]] , 1.5 , {"a":[]} ])",
  };
  for (const std::string& text : other_cases) {
    auto document = parse_document(text);
    ASSERT_TRUE(document) << text;
    EXPECT_FALSE(compact_source(text, *document, 0)) << text;
    for (std::uint32_t index = 1; index < document->size(); ++index) {
      if (const auto source = compact_source(text, *document, index)) {
        EXPECT_EQ(*source, written_at(*document, index)) << text << " at " << index;
      }
    }
  }
  // Escapes, spaces and brackets at every place in a block of sixteen bytes and in the text's last bytes.
  for (std::size_t lead = 0; lead < 40; ++lead) {
    const std::string pad(lead, 'a');
    const std::string written = R"({"k":[")" + pad + R"(\"x y\\\u001f",{"":[]},")" + pad + R"(]"]})";
    auto document = parse_document(written);
    ASSERT_TRUE(document) << written;
    EXPECT_EQ(compact_source(written, *document, 0), written_at(*document, 0)) << written;
    for (const std::string& other : {R"({"k":[")" + pad + R"(\/"]})", R"({"k":[")" + pad + R"(", 1]})",
                                     R"({"k":[")" + pad + R"(",1] })", R"({"k":[")" + pad + R"(\u00e9"]})"}) {
      auto parsed = parse_document(other);
      ASSERT_TRUE(parsed) << other;
      EXPECT_FALSE(compact_source(other, *parsed, 0)) << other;
    }
  }
  // A subtree written compact inside a spaced text is found where it is.
  const std::string spaced = R"( { "skip" : [ {"x":"\/"} , 2 ] , "data" : {"rows":[{"id":"a\"b","n":-3}]} } )";
  auto document = parse_document(spaced);
  ASSERT_TRUE(document);
  const std::uint32_t data = document->node(1).end;
  ASSERT_EQ(document->key(document->node(data)), "data");
  EXPECT_EQ(compact_source(spaced, *document, data), R"({"rows":[{"id":"a\"b","n":-3}]})");
  EXPECT_FALSE(compact_source(spaced, *document, 1));
  EXPECT_FALSE(compact_source(spaced, *document, document->size()));
}

// A member found without a tree is found only in a text the parser takes, with the bytes and the node count
// compact_source and the parsed document give it; a text in any other form, or not JSON, gives none.
TEST(JsonWrite, CompactMemberIsFoundOnlyWhereTheParseAgrees) {
  constexpr std::size_t depth = 8;
  const auto check = [&](const std::string& text, bool found) {
    SCOPED_TRACE(text);
    const auto member = compact_member(text, "data", depth);
    EXPECT_EQ(member.has_value(), found);
    if (!member) return;
    auto document = parse_document(text, {.max_depth = depth});
    ASSERT_TRUE(document);
    std::uint32_t index = 1;
    while (index < document->size() && document->key(document->node(index)) != "data") index = document->node(index).end;
    ASSERT_LT(index, document->size());
    EXPECT_EQ(compact_source(text, *document, index), member->text);
    EXPECT_EQ(member->nodes, document->node(index).end - index);
  };
  const std::string nested = std::string(7, '[') + std::string(7, ']');
  const std::string too_deep = std::string(8, '[') + std::string(8, ']');
  const std::string written[] = {
      "null", "true", "false", "0", "-1", "999999999999999999", "-999999999999999999", R"("")",
      R"("\"\\\b\f\n\r\t\u0000\u0001\u001f)" "\x7f" R"( é中😀")", "[]", "{}", "[[],{},[[]],{\"a\":{}}]",
      R"({"":0,"a":[1,-2,"x",true,null],"b":{"c":null,"d":[{}]}})", R"({"a\"":"b\\","c":["\u0019",{"\n":"\t"}]})",
      nested,
  };
  const std::string other[] = {
      // Valid, in other spellings or beyond what the walk takes.
      "[ 0]", "[1, 2]", "{\"a\" :1}", "[1\t]", R"("\/")", R"("\u0041")", R"("\u001F")", R"("\u0008")", R"("\u00e9")",
      R"("\ud83d\ude00")", "1.0", "1e2", "1E2", "-0", "0.5", "18446744073709551615", "1234567890123456789",
      R"({"a":1,"a":2})", R"([{"k":1,"k":1}])",
      // Not JSON: bad UTF-8, bad numbers, bad escapes, truncated text, too deep.
      "\"\xc0\xaf\"", "\"\xc1\xbf\"", "\"\xe0\x80\xaf\"", "\"\xed\xa0\x80\"", "\"\xf0\x80\x80\xaf\"", "\"\xf4\x90\x80\x80\"",
      "\"\xf5\x80\x80\x80\"", "\"\x80\"", "\"\xe4\xb8\"", "\"\xe4\xb8", "01", "-01", "00", "1.", ".5", "-", "+1", "--1",
      "1e", "0x1", "[1,]", "[,1]", "{,}", "{\"a\"}", "{\"a\":}", "{\"a\":1,}", "{1:2}", "\"\x01\"", "\"\x1f\"",
      R"("\x")", R"("\u12")", R"("\ud800")", "tru", "nul", "falsey", "\"abc", "[1,2", "{\"a\":[", "", too_deep,
  };
  for (const std::string& value : written) check(R"({"a":1,"data":)" + value + R"(,"z":[]})", true);
  for (const std::string& value : other) check(R"({"a":1,"data":)" + value + R"(,"z":[]})", false);
  // Around the member: the text must be that one compact object, with the member once.
  for (const std::string& text : {std::string(R"({"data":1} )"), std::string(R"( {"data":1})"),
                                  std::string(R"({"data":1}x)"), std::string(R"({"data":1,"data":1})"),
                                  std::string(R"({"dat":1})"), std::string(R"({"d\u0061ta":1})"), std::string("[1]"),
                                  std::string(R"({"data":1)"), std::string(R"({"data" :1})")}) {
    check(text, false);
  }
  check(R"({"data":1})", true);
  // A fault at every place in a block of sixteen bytes and in the text's last bytes is seen.
  for (std::size_t lead = 0; lead < 40; ++lead) {
    const std::string pad(lead, 'a');
    check(R"({"data":[")" + pad + R"(\"x é\\\u001f",{"":[]},")" + pad + R"(]"]})", true);
    for (const std::string& fault : {std::string("\x01"), std::string("\xc3"), std::string("\xe4\xb8"),
                                     std::string("\xed\xbf\xbf"), std::string("\\/"), std::string("\\")}) {
      check(R"({"data":[")" + pad + fault + R"("]})", false);
      check(R"({"data":")" + pad + fault, false);
    }
  }
}

TEST(JsonWrite, CanonicalSortsMembersByUtf8Bytes) {
  Object object;
  for (const char* name : {"é", "z", "aa", "a", "B"}) object[name] = 1;
  EXPECT_EQ(to_canonical(object), R"({"B":1,"a":1,"aa":1,"z":1,"é":1})");
  EXPECT_EQ(to_canonical(*parse(R"({"b":1,"a":[{"d":true,"c":null}]})")), R"({"a":[{"c":null,"d":true}],"b":1})");
  // The tree itself is left as it was.
  EXPECT_EQ(to_compact(object), R"({"é":1,"z":1,"aa":1,"a":1,"B":1})");
}

// Members are ordered by their names' bytes whatever those share: the first eight bytes, a NUL byte, a
// prefix of another name; and whatever their number, up to the objects too large to order on the stack.
TEST(JsonWrite, CanonicalOrderIsTheNamesByteOrder) {
  const auto names_of = [](std::size_t count, const std::string& stem) {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < count; ++i) names.push_back(stem + std::to_string(i * 7919 % 1000));
    return names;
  };
  const std::vector<std::vector<std::string>> cases = {
      {"", "a", "ab", "abc", "abcd", "abcde", "abcdef", "abcdefg", "abcdefgh", "abcdefghi"},
      {"abcdefgh1", "abcdefgh", "abcdefgh0", "abcdefgi", "abcdefg"},
      {"a", std::string("a\0", 2), std::string("a\0b", 3), std::string("\0", 1), "a\x01"},
      {"abcd", "abcd\x01", "abce", "abc\xff", "abc\x7f", "\xc3\xa9", "z"},
      names_of(31, "field_"),
      names_of(32, "m"),
      names_of(33, "m"),
      names_of(80, "a_long_shared_stem_"),
      names_of(300, "k"),
  };
  for (const auto& names : cases) {
    Object object;
    std::int64_t value = 0;
    for (const auto& name : names) object[name] = value++;
    std::vector<std::string> sorted = names;
    std::sort(sorted.begin(), sorted.end());
    Object expected;
    for (const auto& name : sorted) expected[name] = object.at(name);
    EXPECT_EQ(to_canonical(object), to_compact(expected)) << names.size() << " names from " << names.front();
  }
}

// The object with the same members in the names' byte order, built without the canonical writer.
Object sorted_by_name(const Object& object) {
  std::vector<std::string> names;
  for (const auto& member : object) names.emplace_back(member.key());
  std::sort(names.begin(), names.end());
  Object sorted;
  for (const auto& name : names) sorted[name] = object.at(name);
  return sorted;
}

// Objects written one after another, as a thread writes records: the same names in the same places again
// (with other values), the same names in other places, the same count of other names, names that share
// their first seven bytes, names already in order, and many objects of one layout inside one array.
TEST(JsonWrite, CanonicalOrderHoldsForEveryObjectInTurn) {
  const auto object_of = [](const std::vector<std::string>& names, std::int64_t first_value) {
    Object object;
    for (const auto& name : names) object[name] = first_value++;
    return object;
  };
  const std::vector<std::string> layout = {"id", "kind", "created_at", "sequence", "balance", "score", "note"};
  std::vector<std::string> swapped = layout;
  std::swap(swapped[1], swapped[4]);
  std::vector<std::string> in_order = layout;
  std::sort(in_order.begin(), in_order.end());
  std::vector<std::string> renamed = layout;
  renamed[2] = "a_created_at";
  const std::vector<std::string> shared = {"field_11", "field_1", "field_10", "field_2", "field_1x", "f"};
  const std::vector<std::string> shared_in_order = {"f", "field_1", "field_10", "field_11", "field_1x"};
  const std::vector<std::string> shared_out_of_order = {"f", "field_10", "field_1", "field_11", "field_1x"};
  // Two layouts whose names' first bytes add up alike place by place, so that the second is looked up
  // where the first's order was remembered, and in another order: the remembered one must not be taken.
  const std::vector<std::string> alike = {"zzzzzzz", "aaaaaaa", "aaaaaab"};
  const std::vector<std::string> alike_reordered = {"zzzzzzz", "aaaaaac", "aaaaaaa"};
  const std::vector<std::pair<const std::vector<std::string>*, std::int64_t>> turns = {
      {&layout, 0},  {&layout, 100},        {&swapped, 0}, {&layout, 7},
      {&in_order, 0}, {&layout, 9},         {&renamed, 0}, {&layout, 3},
      {&shared, 0},  {&shared_in_order, 0}, {&shared_out_of_order, 0}, {&shared, 5},
      {&alike, 0},   {&alike_reordered, 0}, {&alike, 0},
  };
  for (const auto& [names, first_value] : turns) {
    const Object object = object_of(*names, first_value);
    EXPECT_EQ(to_canonical(object), to_compact(sorted_by_name(object))) << names->front() << " " << first_value;
  }

  Array many;
  Array expected;
  for (std::int64_t i = 0; i < 40; ++i) {
    const Object object = object_of(i % 3 == 2 ? swapped : layout, i);
    many.push_back(object);
    expected.push_back(sorted_by_name(object));
  }
  EXPECT_EQ(to_canonical(many), to_compact(expected));
}

// Names and strings that end where readable memory does, each the last thing allocated before a page that
// may not be read: the writer reads them whole without reaching past the page, whatever their length.
TEST(JsonWrite, TextsAtTheEndOfReadableMemoryAreReadWithinIt) {
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* const mapped = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(mapped, MAP_FAILED);
  char* const end = static_cast<char*>(mapped) + page;
  ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
  for (std::size_t length = 0; length <= 20; ++length) {
    const std::string name(length, 'n');
    const std::string text = "v" + std::string(length, 't');
    for (std::size_t room = 1; room <= 512; ++room) {
      // The object's table and its members go first; the last allocation in the room is a name, its
      // closing zero the last byte before the page.
      boost::json::monotonic_resource resource(reinterpret_cast<unsigned char*>(end - room), room,
                                               boost::json::get_null_resource());
      try {
        Object object(&resource);
        object.reserve(3);
        object.emplace("b", text);
        object.emplace(name + "z", Array({1, text}, &resource));
        object.emplace(name, 1);
        const std::string expected = "{" + std::string(length == 0 ? "\"\":1," : "") + "\"b\":\"" + text +
                                     "\"," + (length == 0 ? "" : "\"" + name + "\":1,") + "\"" + name +
                                     "z\":[1,\"" + text + "\"]}";
        EXPECT_EQ(to_canonical(object), expected) << length << " " << room;
      } catch (const std::bad_alloc&) {
        continue;
      }
    }
  }
  munmap(mapped, 2 * page);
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
