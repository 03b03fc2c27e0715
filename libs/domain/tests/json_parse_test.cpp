/*
 * Exercises the JSON reader through its two entry points: parse, which gives a Value with repeated
 * members already merged, and parse_document, which gives numbered nodes that keep the repeats
 * until to_value merges them. Results are judged by kind, by stored value, by the structural
 * comparison equal, or by the text to_compact writes, so a change in the writer can also make
 * tests here fail. Malformed input, depth limits and trailing text are tried on both entry points,
 * since each must refuse them. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {
namespace {

// The innermost array is empty, so the depth is exactly the argument: nested(2) is "[[]]". Zero
// levels give the empty string, which is not JSON.
std::string nested(std::size_t levels) { return std::string(levels, '[') + std::string(levels, ']'); }

TEST(JsonParse, NumbersTakeTheSystemsKinds) {
  struct Case {
    const char* text;
    Kind kind;
    const char* compact;
  };
  // The integer rows sit on the edges of their types: 2^64-1 and -2^63 stay integers, and one step
  // further becomes floating, rounded to the nearest double. A fraction or an exponent makes a
  // number floating even when its value is whole, so 1e3 is written back as 1000.0. Minus zero is
  // floating because an integer cannot hold its sign.
  const Case cases[] = {
      {"0", Kind::unsigned_integer, "0"},
      {"5", Kind::unsigned_integer, "5"},
      {"18446744073709551615", Kind::unsigned_integer, "18446744073709551615"},
      {"-1", Kind::negative_integer, "-1"},
      {"-9223372036854775808", Kind::negative_integer, "-9223372036854775808"},
      {"18446744073709551616", Kind::floating, "1.8446744073709552e+19"},
      {"-9223372036854775809", Kind::floating, "-9.223372036854776e+18"},
      {"1.0", Kind::floating, "1.0"},
      {"1e3", Kind::floating, "1000.0"},
      {"-0", Kind::floating, "-0.0"},
      {"-0.0", Kind::floating, "-0.0"},
  };
  for (const auto& c : cases) {
    auto value = parse(c.text);
    ASSERT_TRUE(value) << c.text << ": " << value.error().text();
    EXPECT_EQ(kind_of(*value), c.kind) << c.text;
    EXPECT_EQ(to_compact(*value), c.compact) << c.text;
  }
  // Stored as the unsigned kind, not Boost's int64, so the model holds one form per value.
  EXPECT_TRUE(parse("5")->is_uint64());
  EXPECT_TRUE(std::signbit(parse("-0")->get_double()));
}

// The C library's strtod is the reference for correct rounding. Each text needs a fraction or an
// exponent, because get_double is meant for the floating kind alone.
TEST(JsonParse, DoublesAreTheNearestToTheirText) {
  // Texts that a parser rounding less carefully reads one unit in the last place off.
  const char* texts[] = {"15752.099730082271", "9.223372033372037e+24", "2.2250738585072011e-308", "1e-400",
                         "-1e-400", "0.30000000000000004",
                         // Digits and powers a double holds exactly, and the first beyond them.
                         "9007199254740992.0", "9007199254740993.0", "1e22", "1e23", "1E-22", "8.5e-23", "0.1",
                         "-123.456e+2", "123456789012345678901.5", "0.0000000000000000000000000123", "4.9e-324",
                         "1.7976931348623157e308"};
  for (const char* text : texts) {
    auto value = parse(text);
    ASSERT_TRUE(value) << text;
    EXPECT_EQ(value->get_double(), std::strtod(text, nullptr)) << text;
    // The second comparison sends the value through the writer and back, so the shortest text must
    // still identify the same double.
    EXPECT_EQ(parse(to_compact(*value))->get_double(), value->get_double()) << text;
  }
  // Zero and minus zero compare equal, so the loop cannot see a lost sign when -1e-400 underflows;
  // only the sign bit shows it.
  EXPECT_TRUE(std::signbit(parse("-1e-400")->get_double()));
}

TEST(JsonParse, RefusesWhatStrictJsonRefuses) {
  // Numbers too large for a double are refused, unlike those too small, which read as zero. The
  // byte order mark is a separate literal from the 1 after it, as a hex escape would otherwise
  // take that digit in.
  const char* cases[] = {
      "",       " \n\t",  "1e400",        "-1e400",    "[1,]",     "{\"a\":1,}", "// c\n1", "NaN",
      "Infinity", "01",   "+1",           "'a'",       "\xEF\xBB\xBF" "1",       "{a:1}",  "[1 2]",
      "\"\x01\"", "\"\\ud800\"", "\"\\udc00x\"", "\"\xff\"", "\"\xc3\"", "\"\\x\"", "tru",
      // Overlong forms, encoded surrogates, code points past U+10FFFF and cut sequences, also after a run
      // of sixteen clean bytes or more.
      "\"\xc1\xbf\"", "\"\xe0\x9f\xbf\"", "\"\xed\xa0\x80\"", "\"\xf0\x8f\xbf\xbf\"", "\"\xf4\x90\x80\x80\"",
      "\"\xe2\x82\"", "\"0123456789abcdef\xe2\x82\"", "\"0123456789abcdef\x1f\"", "\"0123456789abcdef\xed\xbf\xbf\"",
      "1.", ".5", "-", "1e", "1e+", "-01", "0x10", "1.5e99999",
  };
  for (const char* text : cases) {
    EXPECT_FALSE(parse(text)) << "accepted: " << text;
    EXPECT_FALSE(parse_document(text)) << "document accepted: " << text;
  }
}

TEST(JsonParse, AcceptsSurrogatePairsAndRawUtf8) {
  // The surrogate pair must join into one four-byte sequence, and the escaped é and slash come
  // back raw because the writer escapes neither.
  auto value = parse(R"(["\ud83d\ude00", "é", "\u00e9\/"])");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact(*value), "[\"\xF0\x9F\x98\x80\",\"é\",\"é/\"]");
  // The first and last code points of each sequence length, alone and after a long clean run.
  for (const char* sequence : {"\xc2\x80", "\xdf\xbf", "\xe0\xa0\x80", "\xed\x9f\xbf", "\xee\x80\x80", "\xef\xbf\xbf",
                               "\xf0\x90\x80\x80", "\xf4\x8f\xbf\xbf"}) {
    // The prefix is seventeen bytes, so the sequence starts just past a sixteen-byte block. U+D7FF
    // and U+E000, among the sequences, are the neighbours of the surrogate range that must still
    // be accepted.
    for (const std::string before : {"", "0123456789abcdef0"}) {
      const std::string text = before + sequence;
      auto read = parse("\"" + text + "\"");
      ASSERT_TRUE(read) << text;
      EXPECT_EQ(read->get_string(), text);
    }
  }
}

TEST(JsonParse, OnlyWhiteSpaceMayFollowTheValue) {
  EXPECT_TRUE(parse(" {\"a\":1} \r\n\t "));
  // The object fills columns 1 to 7 and the space column 8, so the position reported is that of
  // the first byte that is not white space, column 9.
  auto trailing = parse("{\"a\":1} x");
  ASSERT_FALSE(trailing);
  EXPECT_EQ(trailing.error().message, "trailing characters");
  ASSERT_TRUE(trailing.error().position);
  EXPECT_EQ(trailing.error().text(), "trailing characters at line 1 column 9");
  EXPECT_FALSE(parse("{} {}"));
  EXPECT_FALSE(parse_document("1 2"));
  // A vertical tab is white space to C's isspace but not to JSON.
  EXPECT_FALSE(parse("1\n\x0b"));
}

TEST(JsonParse, DepthLimitCountsTheOutermostValueAsLevelOne) {
  for (std::size_t limit : {control_frame_depth, default_depth}) {
    ParseOptions options{.max_depth = limit};
    EXPECT_TRUE(parse(nested(limit), options)) << limit;
    EXPECT_TRUE(parse_document(nested(limit), options)) << limit;
    auto too_deep = parse(nested(limit + 1), options);
    ASSERT_FALSE(too_deep) << limit;
    EXPECT_EQ(too_deep.error().message, "nesting too deep");
    EXPECT_FALSE(parse_document(nested(limit + 1), options)) << limit;
  }
  // Scalars do not count.
  EXPECT_TRUE(parse("[[1]]", ParseOptions{.max_depth = 2}));
  EXPECT_TRUE(parse("{\"a\":{\"b\":\"c\"}}", ParseOptions{.max_depth = 2}));
  // The empty array is a third container and exceeds the limit, while the string in the same place
  // above adds no level.
  EXPECT_FALSE(parse("{\"a\":{\"b\":[]}}", ParseOptions{.max_depth = 2}));
}

TEST(JsonParse, ByteLimit) {
  EXPECT_TRUE(parse("[1,2]", ParseOptions{.max_bytes = 5}));
  // The limit is inclusive and counts the whole text: the trailing space makes six bytes, although
  // the value itself still takes five.
  EXPECT_FALSE(parse("[1,2] ", ParseOptions{.max_bytes = 5}));
}

TEST(JsonParse, CollapseKeepsTheFirstPositionAndTheLastValue) {
  auto value = parse(R"({"a":1,"b":2,"a":3})");
  ASSERT_TRUE(value);
  EXPECT_EQ(to_compact(*value), R"({"a":3,"b":2})");
  // Merging also happens inside nested objects and inside objects held by arrays, and the last
  // value may be of another kind: k goes from a number to an object.
  auto nested_value = parse(R"({"x":{"s":"known","s":"unknown"},"x2":[{"k":1,"k":{"z":0}}]})");
  ASSERT_TRUE(nested_value);
  EXPECT_EQ(to_compact(*nested_value), R"({"x":{"s":"unknown"},"x2":[{"k":{"z":0}}]})");
}

TEST(JsonParse, DocumentKeepsEveryOccurrenceInDocumentOrder) {
  auto document = parse_document(R"({"status":"a","x":[1,-2,1.5,null,true],"status":"b"})");
  ASSERT_TRUE(document);
  const auto& root = document->node(0);
  ASSERT_EQ(root.kind, Kind::object);
  // The count includes repeats: three members, though only two names differ.
  EXPECT_EQ(root.count, 3u);
  std::vector<std::string> seen;
  // A node's end is the index just past its whole subtree, which is also where its next sibling
  // starts. Here the walk visits 1, 2 and 8: the array x is node 2 and its five elements are nodes
  // 3 to 7. Adding one instead would step into the elements.
  for (std::uint32_t child = 1; child < root.end; child = document->node(child).end) {
    const auto& node = document->node(child);
    seen.push_back(std::string(document->key(node)));
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"status", "x", "status"}));
  EXPECT_EQ(to_compact(document->to_value()), R"({"status":"b","x":[1,-2,1.5,null,true]})");
}

TEST(JsonParse, EscapedAndSplitStringsDecodeWhole) {
  auto document = parse_document(R"({"a\tb":"x\"y\\z\u0041", "plain":"p"})");
  ASSERT_TRUE(document);
  // A member is a single node that carries both its name and its value, so key and string are
  // asked of the same node.
  const auto& first = document->node(1);
  EXPECT_EQ(document->key(first), "a\tb");
  EXPECT_EQ(document->string(first), "x\"y\\zA");
  EXPECT_EQ(document->string(document->node(2)), "p");
}

// A number reads the same whether the text ends with its last digit or goes on after it, and a string
// decodes whole however long it is and wherever its escapes fall.
TEST(JsonParse, NumbersReadTheSameWhereverTheTextEnds) {
  const char* literals[] = {"0", "7", "12345678", "123456789", "18446744073709551615", "18446744073709551616",
                            "-9223372036854775808", "691.2239999999999", "187.81300000000002", "0.093796",
                            "345011.0", "-123.456e+2", "1e22", "123456789012345678901.5"};
  for (const char* literal : literals) {
    auto alone = parse(literal);
    ASSERT_TRUE(alone) << literal;
    // The literal is followed in turn by a bracket, a space and a brace, each of which must end
    // the number without changing it.
    for (const std::string& text : {std::string("[") + literal + "]", std::string(literal) + " ",
                                    std::string("{\"n\":") + literal + "}"}) {
      auto inside = parse(text);
      ASSERT_TRUE(inside) << text;
      // The text with a trailing space has no container around the number, so there the root
      // itself is compared.
      const Value& number = inside->is_array()    ? inside->as_array().at(0)
                            : inside->is_object() ? inside->as_object().at("n")
                                                  : *inside;
      EXPECT_TRUE(equal(number, *alone)) << text;
    }
  }
  for (const char* text : {"1.", "[1.]", "1.e5", "-", "[-]", "1e", "[1e]"}) EXPECT_FALSE(parse(text)) << text;
}

TEST(JsonParse, EscapedStringsOfAnyLengthDecodeWhole) {
  // Clean runs of every length around sixteen bytes between escapes, and decoded texts of some hundreds
  // and thousands of bytes.
  for (std::size_t run = 0; run <= 33; ++run) {
    // With a run of 0 the escapes touch one another. The largest case, a run of 33 repeated 400
    // times, decodes to 400 times 76 bytes, or 30400.
    for (std::size_t repeats : {1, 3, 40, 400}) {
      std::string text = "\"";
      std::string expected;
      for (std::size_t i = 0; i < repeats; ++i) {
        const std::string clean(run, static_cast<char>('a' + i % 26));
        // Both pieces of a round must be changed together. Besides the two clean runs, a round
        // holds 24 bytes of source that decode to 10: a newline, é escaped and raw, a quote and a
        // surrogate pair.
        text += clean + "\\n\\u00e9" + clean + "\xc3\xa9\\\"\\ud83d\\ude00";
        expected += clean + "\n\xc3\xa9" + clean + "\xc3\xa9\"\xF0\x9F\x98\x80";
      }
      text += "\"";
      auto value = parse(text);
      ASSERT_TRUE(value) << run << " x " << repeats;
      EXPECT_EQ(value->get_string(), expected) << run << " x " << repeats;
      // Using the same text as name and value checks that names are decoded as fully as strings.
      auto document = parse_document("{" + text + ":" + text + "}");
      ASSERT_TRUE(document) << run << " x " << repeats;
      EXPECT_EQ(document->key(document->node(1)), expected);
      EXPECT_EQ(document->string(document->node(1)), expected);
    }
  }
}

// Texts holding more values at once than a small parse does, read whole or refused near their end, and
// objects large enough to be indexed by name.
TEST(JsonParse, WideTextsReadWholeAndFailCleanly) {
  // The array is left open so that the same long text can be closed properly once and then ended
  // in several faulty ways.
  std::string text = "[";
  Array expected;
  for (std::size_t i = 0; i < 3000; ++i) {
    const std::string name = "a string longer than the inline size " + std::to_string(i);
    // The negative number is i + 1 because "-0" would read as a floating value and not equal the
    // integer expected. The .5 is exact in a double, so the expected sum matches bit for bit.
    text += (i == 0 ? "" : ",") + ("\"" + name + "\",") + std::to_string(i) + ",-" + std::to_string(i + 1) + "," +
            std::to_string(i) + ".5,true,null,{\"k\":[" + std::to_string(i) + "],\"s\":\"x\"}";
    expected.emplace_back(name);
    expected.emplace_back(static_cast<std::uint64_t>(i));
    expected.emplace_back(-static_cast<std::int64_t>(i + 1));
    expected.emplace_back(static_cast<double>(i) + 0.5);
    expected.emplace_back(true);
    expected.emplace_back(nullptr);
    expected.emplace_back(Object{{"k", Array{static_cast<std::uint64_t>(i)}}, {"s", "x"}});
  }
  auto value = parse(text + "]");
  ASSERT_TRUE(value);
  EXPECT_TRUE(equal(*value, Value(expected)));
  // In turn: a trailing comma, a bad token, a text that stops short and a byte that is not UTF-8.
  // Each comes after 21000 elements have been read, and the error must still carry a position.
  for (const std::string& fault : {std::string(",]"), std::string(",x]"), std::string(""), std::string(",\"\xff\"]")}) {
    auto refused = parse(text + fault);
    ASSERT_FALSE(refused) << fault;
    EXPECT_TRUE(refused.error().position) << fault;
  }

  std::string members = "{";
  for (int i = 0; i < 40; ++i) members += "\"m" + std::to_string(i) + "\":" + std::to_string(i) + ",";
  // The text has 41 members but 40 names. The repeated m7 must be found among the others, keep its
  // place at index 7 and take the later value.
  auto object = parse(members + "\"m7\":\"last\"}");
  ASSERT_TRUE(object);
  ASSERT_EQ(object->as_object().size(), 40u);
  EXPECT_EQ((object->as_object().begin() + 7)->key(), "m7");
  EXPECT_EQ(object->as_object().at("m7"), "last");
}

TEST(JsonParse, ErrorPositionsAreLineAndColumn) {
  auto error = parse("[1,\n  2,\n  x]");
  ASSERT_FALSE(error);
  ASSERT_TRUE(error.error().position);
  // Lines and columns both count from 1, and the column starts again after each newline: x follows
  // two spaces on the third line.
  EXPECT_EQ(error.error().position->line, 3u);
  EXPECT_EQ(error.error().position->column, 3u);
}

// Member order does not matter but element order does, a signed 5 equals an unsigned one, the two
// zeros differ, and a null member is not the same as an absent one.
TEST(JsonValue, EqualityTellsIntegersFromFloats) {
  EXPECT_TRUE(equal(*parse(R"({"a":1,"b":[2]})"), *parse(R"({"b":[2],"a":1})")));
  EXPECT_FALSE(equal(*parse("1"), *parse("1.0")));
  EXPECT_FALSE(equal(*parse("[1,2]"), *parse("[2,1]")));
  EXPECT_TRUE(equal(Value(std::int64_t{5}), *parse("5")));
  EXPECT_FALSE(equal(*parse("0.0"), *parse("-0.0")));
  EXPECT_FALSE(equal(*parse(R"({"a":null})"), *parse("{}")));
}

}  // namespace
}  // namespace norvane_domain::json
