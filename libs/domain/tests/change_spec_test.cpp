/*
 * Covers the JSON form of change specs, schema versions and revision sets, and the digest that
 * identifies a spec together with its revisions. The tables send a parsed value through from_value
 * and to_compact, so one string holds either the rewritten record or the error. The later tests
 * build records directly and compare canonical_digest, which ignores member order, with pair_text,
 * which keeps it. The last one treats the digest as a JSON value and map key.
 */
#include <gtest/gtest.h>

#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::change {
namespace {

using json::codec::from_value;
using json::codec::to_compact;

using norvane_domain::testing::parsed;

// Turns both outcomes into text, so that a table needs one expected column for successes and
// failures alike.
template <class T>
std::string read_and_write(std::string_view text) {
  auto record = from_value<T>(parsed(text));
  if (!record) return "error: " + record.error().message;
  return to_compact(*record);
}

// A version may be an object or a two-element array. The unknown patch member is skipped, but an
// extra array element is refused. 70000 is over the u16 limit of 65535, and 2.0 is refused for
// being a floating point number despite its whole value.
TEST(SchemaVersion, Reading) {
  const std::pair<const char*, const char*> rows[] = {
      {R"({"minor":0,"major":2})", R"({"major":2,"minor":0})"},
      {R"({"major":2,"minor":0,"patch":1})", R"({"major":2,"minor":0})"},
      {R"({"major":2})", "error: missing field `minor`"},
      {R"({"major":70000,"minor":0})", "error: invalid value: integer `70000`, expected u16"},
      {R"({"major":-1,"minor":0})", "error: invalid value: integer `-1`, expected u16"},
      {R"({"major":2.0,"minor":0})", "error: invalid type: floating point `2.0`, expected u16"},
      {"[2,0]", R"({"major":2,"minor":0})"},
      {"[2]", "error: invalid length 1, expected struct SchemaVersion with 2 elements"},
      {"[2,0,1]", "error: invalid length 3, expected fewer elements in array"},
      {R"("2.0")", "error: invalid type: string \"2.0\", expected struct SchemaVersion"},
  };
  for (auto [input, expected] : rows) EXPECT_EQ(read_and_write<SchemaVersion>(input), expected) << input;

  // Read straight from text, unlike the rows above, which pass through a parsed value first.
  auto twice = json::codec::from_text<SchemaVersion>(R"({"major":2,"minor":0,"major":2})");
  ASSERT_FALSE(twice);
  EXPECT_EQ(twice.error().message, "duplicate field `major`");
}

// A null resource_id counts as absent and is not written. For desired_state null is a value of its
// own: it is written back, and leaving the member out is an error. Its inner members keep the
// order they came in, here b before a.
TEST(ChangeSpec, ReadingAndWriting) {
  const std::pair<const char*, const char*> rows[] = {
      {R"({"desired_state":{"b":1,"a":2},"command_id":"c","schema_version":[1,0],"x":1})",
       R"({"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":{"b":1,"a":2}})"},
      {R"({"schema_version":[1,0],"command_id":"c","resource_id":null,"desired_state":null})",
       R"({"schema_version":{"major":1,"minor":0},"command_id":"c","desired_state":null})"},
      {R"({"schema_version":[1,0],"command_id":"c","resource_id":"r"})", "error: missing field `desired_state`"},
      {R"([[1,0],"c","r",[1]])",
       R"({"schema_version":{"major":1,"minor":0},"command_id":"c","resource_id":"r","desired_state":[1]})"},
      {R"([[1,0],"c",null])", "error: invalid length 3, expected struct ChangeSpecV1 with 4 elements"},
      {"true", "error: invalid type: boolean `true`, expected struct ChangeSpecV1"},
  };
  for (auto [input, expected] : rows) EXPECT_EQ(read_and_write<ChangeSpecV1>(input), expected) << input;
}

// Dependencies may be left out, even in the array form, where [5] is enough; empty ones are not
// written, and null is refused. On writing they are sorted by the bytes of their names, B, b, z,
// é.
TEST(RevisionSet, ReadingAndWriting) {
  const std::pair<const char*, const char*> rows[] = {
      {R"({"target":5})", R"({"target":5})"},
      {"[5]", R"({"target":5})"},
      {R"({"target":5,"dependencies":{}})", R"({"target":5})"},
      {R"({"target":5,"dependencies":{"z":1,"b":2,"é":3,"B":4}})",
       R"({"target":5,"dependencies":{"B":4,"b":2,"z":1,"é":3}})"},
      {R"({"target":5,"dependencies":null})", "error: invalid type: null, expected a map"},
      {"[]", "error: invalid length 0, expected struct RevisionSetV1 with 2 elements"},
      {R"({"dependencies":{}})", "error: missing field `target`"},
  };
  for (auto [input, expected] : rows) EXPECT_EQ(read_and_write<RevisionSetV1>(input), expected) << input;
}

// Builds a spec with fixed version and command, so that two specs differ just in what a test
// passes.
ChangeSpecV1 spec(std::string_view desired_state, std::optional<std::string> resource = std::nullopt) {
  return ChangeSpecV1{SchemaVersion{1, 0}, "worker.dependencies.select", std::move(resource), parsed(desired_state)};
}

// The two specs hold the same members in different order: the digests agree, but pair_text, an
// array of spec and revisions in record order, tells them apart.
TEST(ChangeSpec, CanonicalDigestAndPairText) {
  RevisionSetV1 revisions{3, {}};
  auto a = spec(R"({"b":1,"a":2})");
  auto b = spec(R"({"a":2,"b":1})");
  EXPECT_EQ(*a.canonical_digest(revisions), *b.canonical_digest(revisions));
  EXPECT_EQ(pair_text(a, revisions),
            R"([{"schema_version":{"major":1,"minor":0},"command_id":"worker.dependencies.select",)"
            R"("desired_state":{"b":1,"a":2}},{"target":3}])");
  EXPECT_NE(pair_text(a, revisions), pair_text(b, revisions));

  // The digest is that of the canonical text of {"spec":…,"revisions":…}.
  auto with_resource = spec(R"({"b":1,"a":2})", "sel");
  RevisionSetV1 with_dependency{3, {{"z", 1}, {"a", 9}}};
  // The expected text has its names sorted at each level, so revisions precedes spec and
  // command_id precedes schema_version.
  EXPECT_EQ(*with_resource.canonical_digest(with_dependency),
            CanonicalDigest::of_bytes(std::string_view(
                R"({"revisions":{"dependencies":{"a":9,"z":1},"target":3},"spec":{"command_id":)"
                R"("worker.dependencies.select","desired_state":{"a":2,"b":1},"resource_id":"sel",)"
                R"("schema_version":{"major":1,"minor":0}}})")));

  // What changes the digest.
  const auto base = *a.canonical_digest(revisions);
  // An empty resource id is not the same as none: it is written as a member and so changes the
  // digest.
  EXPECT_NE(base, *spec(R"({"b":1,"a":2})", "").canonical_digest(revisions));
  EXPECT_NE(base, *a.canonical_digest(RevisionSetV1{4, {}}));
  EXPECT_NE(base, *a.canonical_digest(RevisionSetV1{3, {{"d", 1}}}));
  auto minor = a;
  minor.schema_version.minor = 1;
  EXPECT_NE(base, *minor.canonical_digest(revisions));
}

// Reading a digest from JSON takes the string as it stands, so hello is accepted; the check of
// prefix and hex digits belongs to CanonicalDigest::parse. Other JSON types are refused, and null
// needs the optional.
TEST(CanonicalDigestJson, ReadsAnyStringAndWritesItsText) {
  auto word = from_value<CanonicalDigest>(json::Value("hello"));
  ASSERT_TRUE(word);
  EXPECT_EQ(word->text(), "hello");
  auto number = from_value<CanonicalDigest>(json::Value(7));
  ASSERT_FALSE(number);
  EXPECT_EQ(number.error().message, "invalid type: integer `7`, expected a string");
  auto none = from_value<std::optional<CanonicalDigest>>(json::Value(nullptr));
  ASSERT_TRUE(none);
  EXPECT_FALSE(none->has_value());
  auto digest = CanonicalDigest::of_bytes(std::string_view());
  EXPECT_EQ(to_compact(digest), "\"" + digest.text() + "\"");

  // As a map key, and as a member of a record that is read.
  auto keyed = from_value<std::map<CanonicalDigest, std::uint64_t>>(parsed(R"({"b":1,"a":2})"));
  ASSERT_TRUE(keyed);
  EXPECT_EQ(to_compact(*keyed), R"({"a":2,"b":1})");
  auto listed = from_value<std::vector<CanonicalDigest>>(parsed(R"(["x","y"])"));
  ASSERT_TRUE(listed);
  EXPECT_EQ(listed->at(1).text(), "y");
}

}  // namespace
}  // namespace norvane_domain::change
