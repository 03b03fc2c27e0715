#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace norvane_domain::json {
namespace {

// A reader's view of a node written out as text: members and elements in the order each_member and
// each_element give them, every container prefixed with the size() it reports.
std::string collapsed_view(const codec::Node& node) {
  switch (node.kind()) {
    case Kind::array: {
      std::string text = std::to_string(node.size()) + "[";
      node.each_element([&](const codec::Node& element) {
        text += collapsed_view(element) + ",";
        return true;
      });
      return text + "]";
    }
    case Kind::object: {
      std::string text = std::to_string(node.size()) + "{";
      node.each_member([&](std::string_view name, const codec::Node& member) {
        text += std::string(name) + ":" + collapsed_view(member) + ",";
        return true;
      });
      return text + "}";
    }
    case Kind::string:
      return "'" + std::string(node.string()) + "'";
    default:
      return to_compact(node.to_value());
  }
}

TEST(JsonCollapsedRead, DocumentReadsAsItsCollapsedTree) {
  const std::string_view texts[] = {
      R"({"a":1,"b":2,"a":3})",
      R"({"x":{"s":"known","s":"unknown"},"x2":[{"k":1,"k":{"z":0}}],"x":{"t":true}})",
      R"([{"a":{"a":{"a":1,"a":2}}},{"":1,"":null},"s",-1,2.5])",
      R"({"only":"once","nested":{"also":[1,2]}})",
      // Names alike in length, head and tail, told apart by their middle.
      R"({"abcdefgh-1-ijklmnop":1,"abcdefgh-2-ijklmnop":2,"abc":3,"abd":4})",
      R"("scalar")",
  };
  for (std::string_view text : texts) {
    auto document = parse_document(text);
    auto value = parse(text);
    ASSERT_TRUE(document && value) << text;
    EXPECT_EQ(collapsed_view(codec::Node::collapsed(*document, 0)), collapsed_view(codec::Node(*value)))
        << text;
    EXPECT_EQ(to_compact(document->to_value()), to_compact(*value)) << text;
  }
}

TEST(JsonCollapsedRead, DocumentMarksTheObjectsThatRepeatAName) {
  // A large object is checked by another path than a small one: both sizes, with and without a repeat.
  auto wide = [](std::size_t members, bool repeat) {
    std::string text = "{";
    for (std::size_t i = 0; i < members; ++i)
      text += "\"member-" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    text += repeat ? "\"member-0\":0}" : "\"last\":0}";
    return text;
  };
  struct Case {
    std::string text;
    bool root_repeats;
  };
  const Case cases[] = {
      {R"({"a":1,"b":{"c":1,"c":2}})", false},
      {R"({"a":1,"b":2,"a":3})", true},
      {R"({"abcdefgh-1-ijklmnop":1,"abcdefgh-2-ijklmnop":2})", false},
      {R"({"a\u0062":1,"ab":2})", true},
      {wide(5, true), true},
      {wide(100, false), false},
      {wide(100, true), true},
  };
  for (const auto& row : cases) {
    auto document = parse_document(row.text);
    ASSERT_TRUE(document) << row.text;
    EXPECT_EQ(document->node(0).repeats, row.root_repeats) << row.text;
  }
  auto nested = parse_document(R"({"a":1,"b":{"c":1,"c":2}})");
  ASSERT_TRUE(nested);
  EXPECT_TRUE(nested->node(2).repeats);
}

}  // namespace
}  // namespace norvane_domain::json
