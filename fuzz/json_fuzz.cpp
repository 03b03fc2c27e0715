// Fuzzes the JSON parser in both modes together with the compact, canonical and pretty writers and the
// canonical digest. Every accepted text must survive a round trip through each writer unchanged, and the
// two parse modes must agree on what they accept and on what they read.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec/node.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"

namespace {

using namespace norvane_domain;

// Returns only when `holds` is true, because `fail` aborts, so code after a `require` may rely on
// the condition, for example to dereference a result.
void require(bool holds, std::string_view what) {
  if (!holds) norvane_fuzz::fail(what);
}

// The report is built only on a mismatch, and both texts are hex-escaped so that control and
// non-ASCII bytes show.
void require_equal_text(const std::string& got, const std::string& expected, std::string_view what) {
  if (got == expected) return;
  norvane_fuzz::fail(std::string(what) + "\n  expected: " + norvane_fuzz::hex_escaped(expected) +
                     "\n  got:      " + norvane_fuzz::hex_escaped(got));
}

// Each container's subtree ends where its last child's does, and it has as many children as it counts.
void check_tape(const json::Document& document) {
  // `end` is exclusive: the tape of `[1,2]` has three nodes with ends 3, 2 and 3. The size is
  // tested first so that node 0 is not read from an empty tape.
  require(document.size() > 0 && document.node(0).end == document.size(), "document root does not span the tape");
  for (std::uint32_t index = 0; index < document.size(); ++index) {
    const auto& node = document.node(index);
    // The upper bound keeps each index that the child walk below reads inside the tape.
    require(node.end > index && node.end <= document.size(), "document node ends outside the tape");
    if (node.kind != json::Kind::array && node.kind != json::Kind::object) {
      require(node.end == index + 1, "document leaf spans more than one node");
      continue;
    }
    // The walk hops from child to child through `end` and so skips grandchildren. For `[[1],2]`
    // the ends are 4, 3, 3, 4; from the root, `child` goes 1, 3, 4 and two children are counted. A
    // last child that overshoots its container fails the equality.
    std::uint32_t children = 0;
    std::uint32_t child = index + 1;
    for (; child < node.end; child = document.node(child).end) ++children;
    require(child == node.end && children == node.count, "document container count disagrees with its children");
  }
}

// Whether a record reader sees the same thing through both nodes: kinds, sizes, member names and order,
// and scalars.
bool same_reading(const json::codec::Node& a, const json::codec::Node& b) {
  // Kinds must match first, so the accessors below suit both nodes. A number read as an integer on
  // one side and as floating on the other counts as a difference, even at the same value.
  if (a.kind() != b.kind()) return false;
  switch (a.kind()) {
    case json::Kind::null:
      return true;
    case json::Kind::boolean:
      return a.boolean() == b.boolean();
    case json::Kind::unsigned_integer:
      return a.unsigned_integer() == b.unsigned_integer();
    case json::Kind::negative_integer:
      return a.negative_integer() == b.negative_integer();
    case json::Kind::floating:
      // Compares by the rule `check` applies to whole trees, not by a plain `==`.
      return json::equal(json::Value(a.floating()), json::Value(b.floating()));
    case json::Kind::string:
      return a.string() == b.string();
    case json::Kind::array:
    case json::Kind::object:
      break;
  }
  if (a.size() != b.size()) return false;
  std::vector<std::pair<std::string_view, json::codec::Node>> left;
  // Array elements get an empty name, so a single loop can compare arrays and objects alike.
  auto collect = [](const json::codec::Node& node, auto& out) {
    if (node.kind() == json::Kind::array) {
      node.each_element([&](const json::codec::Node& element) {
        out.emplace_back(std::string_view(), element);
        return true;
      });
    } else {
      node.each_member([&](std::string_view name, const json::codec::Node& member) {
        out.emplace_back(name, member);
        return true;
      });
    }
  };
  collect(a, left);
  std::vector<std::pair<std::string_view, json::codec::Node>> right;
  collect(b, right);
  // Comparing with `size()` as well catches a walk that visits fewer or more entries than both
  // nodes claim.
  if (left.size() != right.size() || left.size() != a.size()) return false;
  for (std::size_t i = 0; i < left.size(); ++i) {
    // Entries are paired by position, so `{"a":1,"b":2}` against `{"b":2,"a":1}` fails at the
    // first name. The recursion goes one call deeper for each nesting level.
    if (left[i].first != right[i].first || !same_reading(left[i].second, right[i].second)) return false;
  }
  return true;
}

bool check(std::string_view text) {
  auto value = json::parse(text);
  auto document = json::parse_document(text);
  // After this, `value` stands for both results: past the refusal branch, `document` can be
  // dereferenced too.
  require(value.has_value() == document.has_value(), "parse and parse_document disagree on acceptance");
  if (!value) {
    require(value.error() == document.error(), "parse and parse_document report different errors");
    return false;
  }

  const std::string compact = json::to_compact(*value);
  // Starting from a non-empty string shows whether the writer clears or overwrites its output; for
  // `[]` the result must be `prefix[]`.
  std::string appended = "prefix";
  json::write_compact(appended, *value);
  require_equal_text(appended, "prefix" + compact, "write_compact does not append to its output");

  auto reparsed = json::parse(compact);
  if (!reparsed) norvane_fuzz::fail("compact text does not parse: " + reparsed.error().text() + "\n  text: " +
                                    norvane_fuzz::hex_escaped(compact));
  require(json::equal(*value, *reparsed), "compact text parses to a different tree");
  require_equal_text(json::to_compact(*reparsed), compact, "compact text is not stable over a round trip");

  const std::string canonical = json::to_canonical(*value);
  // The canonical text is reached in three ways that must agree: from the first tree, from the
  // tree reread out of compact text, and by canonicalizing the value and writing it compactly.
  require_equal_text(json::to_canonical(*reparsed), canonical, "canonical text changes over a round trip");
  require_equal_text(json::to_compact(change::canonicalize_json(*value)), canonical,
                     "canonicalize_json disagrees with the canonical writer");
  auto canonical_parsed = json::parse(canonical);
  // Only tree equality is asked here, since the canonical text may order members differently from
  // the input. The pretty text below must keep the order too.
  require(canonical_parsed && json::equal(*canonical_parsed, *value), "canonical text parses to a different tree");

  // Runs before the document is converted or read, so a malformed tape is reported as such and not
  // as a differing tree.
  check_tape(*document);
  json::Value collapsed = document->to_value();
  require(json::equal(collapsed, *value), "parse_document's tree differs from parse's");
  // equal() ignores member order; the compact text does not.
  require_equal_text(json::to_compact(collapsed), compact, "parse_document's tree has another member order");
  require(same_reading(json::codec::Node::collapsed(*document, 0), json::codec::Node(*value)),
          "a collapsed read of the document differs from a read of the tree");

  const std::string pretty = json::to_pretty(*value);
  auto pretty_parsed = json::parse(pretty);
  require(pretty_parsed && json::equal(*pretty_parsed, *value), "pretty text parses to a different tree");
  require_equal_text(json::to_compact(*pretty_parsed), compact, "pretty text loses member order");

  // Hashing the tree and hashing the canonical bytes must give one digest, so either can stand for
  // the other.
  require(change::CanonicalDigest::of(*value) == change::CanonicalDigest::of_bytes(canonical),
          "digest differs from the digest of the canonical text");
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  norvane_fuzz::Tuning tuning;
  tuning.dictionary = {
      "{", "}", "[", "]", "\"", ":", ",", " ", "\t", "\n", "\r", "\\", "\"k\":", "\"\"", "{}", "[]", "true",
      "false", "null", "\\u", "\\u0000", "\\u001f", "\\u00e9", "\\ud83d\\ude00", "\\ud800", "\\udc00", "\\uDBFF",
      "\\\"", "\\\\", "\\/", "\\b", "\\f", "\\n", "\\r", "\\t", "\xc3\xa9", "\xf0\x9f\x98\x80", "\xed\xa0\x80",
      "\xef\xbf\xbf", "-", "+", ".", "e", "E", "e+", "e-", "0", "-0", "-0.0", "0.0", "1.0", "0.1", "1e400",
      "-1e400", "1e-400", "5e-324", "2.2250738585072014e-308", "1.7976931348623157e308", "1e15", "1e16",
      "9007199254740993", "9223372036854775807", "-9223372036854775808", "-9223372036854775809",
      "18446744073709551615", "18446744073709551616", "123456789012345678901234567890",
      "0.30000000000000004", "3.141592653589793238462643383279",
  };
  return norvane_fuzz::run_command_line(argc, argv, check, std::move(tuning));
}
