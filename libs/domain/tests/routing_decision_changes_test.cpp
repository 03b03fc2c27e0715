/*
 * These tests cover a change to a decision service, which either saves a new revision of it or,
 * when no service is given, deletes it. The first test applies the validation rules that tie the
 * expected revision, the service and the expected source revisions together. The second reads
 * changes from JSON and compares either the rewritten text or the error message. Both build their
 * services with one helper whose defaults are valid, so a case departs from a good service only
 * where its arguments say so.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/decision_v2.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;
// The largest revision that fits, used where adding one would wrap round to 0.
constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max();

// Callers vary the id, revision and name, while the connection stays fixed and valid. Id and name
// differ by default only in the capital letter.
DecisionServiceV2 service(std::string id, std::uint64_t revision, std::string name = "Judge") {
  return DecisionServiceV2{DecisionServiceSchemaV2::v2, std::move(id), revision, std::move(name),
                           CustomConnectionV2{"https://judge.example/v1", 5000, std::nullopt}};
}

TEST(DecisionServiceChangeV2, Validate) {
  // Stops the test if the helper's service is not valid by itself, because the refusals below
  // could then have the wrong cause.
  ASSERT_TRUE(service("judge", 1).validate());
  using Sources = std::vector<DecisionExpectedSourceRevisionV1>;
  struct Case {
    std::string_view label;
    DecisionServiceChangeV2 change;
    bool valid;
  };
  // A saved service must carry the expected revision plus one, so 0 goes with 1 and not with 2. At
  // the last revision there is no successor, and the wrapped value 0 is refused, but deletion
  // still works because it needs no next number. Deletion does need an existing revision, so 0 is
  // refused. The service id must match the change's id exactly. Source ids are compared with
  // letter case and may occur once each, even when their revisions differ.
  const Case cases[] = {
      {"first save", {"judge", 0, service("judge", 1), {}}, true},
      {"revision skipped", {"judge", 0, service("judge", 2), {}}, false},
      {"last revision with a service", {"judge", last, service("judge", 0), {}}, false},
      {"last revision deleted", {"judge", last, std::nullopt, {}}, true},
      {"deletion of revision 0", {"judge", 0, std::nullopt, {}}, false},
      {"deletion of revision 1", {"judge", 1, std::nullopt, {}}, true},
      {"service id in another case", {"judge", 0, service("Judge", 1), {}}, false},
      {"invalid service", {"judge", 0, service("judge", 1, "Judge "), {}}, false},
      {"id of 128", {std::string(128, 'a'), 1, std::nullopt, {}}, true},
      {"id of 129", {std::string(129, 'a'), 1, std::nullopt, {}}, false},
      {"id with //", {"a//b", 1, std::nullopt, {}}, false},
      {"id with ..", {"a..b", 1, std::nullopt, {}}, false},
      {"id with single separators", {"a/b.c", 1, std::nullopt, {}}, true},
      {"sources differing in case", {"judge", 1, std::nullopt, Sources{{"A", 1}, {"a", 2}}}, true},
      {"source twice", {"judge", 1, std::nullopt, Sources{{"a", 1}, {"a", 2}}}, false},
      {"source at revision 0", {"judge", 1, std::nullopt, Sources{{"a", 0}}}, false},
      {"source id with //", {"judge", 1, std::nullopt, Sources{{"a//b", 1}}}, false},
  };
  for (const auto& [label, change, valid] : cases) EXPECT_EQ(change.validate(), valid) << label;
}

TEST(DecisionServiceChangeV2, Json) {
  // The nested service comes from the writer itself, so these rows test the change around it and
  // not the service's own format.
  const std::string service_text = codec::to_compact(service("judge", 1));
  // The form the writer gives a deletion: the service is written as null and not left out.
  const std::string deletion = R"({"id":"judge","expected_revision":1,"service":null,"expected_source_revisions":[]})";
  // Only the service may be missing from an object, and it then reads as null; in an array its
  // place must be filled, so three elements are too few. Many error rows hold just the faulty
  // member. They work because a bad or unknown member is reported when it is reached, before the
  // check for missing ones: {"id":5} complains about the type and not about expected_revision.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {deletion, deletion},
      {R"({"expected_source_revisions":[],"expected_revision":1,"id":"judge"})", deletion},
      {R"(["judge",1,null,[]])", deletion},
      {R"({"id":"judge","expected_revision":0,"service":)" + service_text +
           R"(,"expected_source_revisions":[["s",3]]})",
       R"({"id":"judge","expected_revision":0,"service":)" + service_text +
           R"(,"expected_source_revisions":[{"source_id":"s","revision":3}]})"},
      {R"({"id":"judge","services":null})",
       "error: unknown field `services`, expected one of `id`, `expected_revision`, `service`, "
       "`expected_source_revisions`"},
      {R"({"expected_source_revisions":[{"id":"s"}]})",
       "error: unknown field `id`, expected `source_id` or `revision`"},
      {R"({"expected_source_revisions":[{"source_id":"s"}]})", "error: missing field `revision`"},
      {R"({"expected_source_revisions":[{"revision":1}]})", "error: missing field `source_id`"},
      {R"({"expected_source_revisions":[["s"]]})",
       "error: invalid length 1, expected struct DecisionExpectedSourceRevisionV1 with 2 elements"},
      {R"({"expected_source_revisions":[["s",1,2]]})", "error: invalid length 3, expected fewer elements in array"},
      {R"({"expected_source_revisions":[5]})",
       "error: invalid type: integer `5`, expected struct DecisionExpectedSourceRevisionV1"},
      {R"({"expected_source_revisions":null})", "error: invalid type: null, expected a sequence"},
      {R"({"expected_revision":1,"expected_source_revisions":[]})", "error: missing field `id`"},
      {R"({"id":"judge","expected_source_revisions":[]})", "error: missing field `expected_revision`"},
      {R"({"id":"judge","expected_revision":1})", "error: missing field `expected_source_revisions`"},
      {R"(["judge",1,null])", "error: invalid length 3, expected struct DecisionServiceChangeV2 with 4 elements"},
      {R"(["judge",1,null,[],5])", "error: invalid length 5, expected fewer elements in array"},
      {"true", "error: invalid type: boolean `true`, expected struct DecisionServiceChangeV2"},
      {R"({"service":5})", "error: invalid type: integer `5`, expected struct DecisionServiceV2"},
      {R"({"id":5})", "error: invalid type: integer `5`, expected a string"},
      {R"({"expected_revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"expected_source_revisions":[{"revision":1.5}]})", "error: invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<DecisionServiceChangeV2>(input), expected) << input;
  }
  // A second id is refused and does not replace the first.
  EXPECT_EQ(testing::from_text_written<DecisionServiceChangeV2>(R"({"id":"a","id":"b"})"),
            "error: duplicate field `id`");
}

}  // namespace
}  // namespace norvane_domain::routing
