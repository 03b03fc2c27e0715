/*
 * Checks the settings summary from its smallest record up to the decision to accept a whole
 * answer. Reading, `valid`, `coherent` and `accept_summary` are separate steps: a record that
 * reads without error can still be refused by a later one, and the tests build such records on
 * purpose. Entries are put together as JSON text by one helper, which serves both as input and as
 * the expected output.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "norvane/application_api/agent_settings/summary.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/write.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::agent_settings {
namespace {

using namespace test_support;

// `action` is written as null when there is none, so this is the output form; inputs may leave the
// member out.
const std::string summary_facet_absent = R"({"state":"absent","coverage":"complete","action":null,"native_checked":false})";

// Only the model facet can be replaced; the other two are fixed as absent. When an entry is
// refused because of its facets, the model facet passed in is therefore the cause.
std::string summary_entry(std::string_view context_id, const std::string& model = summary_facet_absent) {
  return R"({"context_id":")" + std::string(context_id) + R"(","model":)" + model +
         R"(,"collaboration":)" + summary_facet_absent + R"(,"management_skill":)" + summary_facet_absent + "}";
}

TEST(AgentSettingsSummaryRecords, ReadObjectsOrArraysAtEveryLevel) {
  // An object may omit `action`, but an array has to hold a null in its place, which is why three
  // elements fail. Variants can be given as a string or as a one-member map such as
  // `{"complete":null}`, whereas a bare null is neither.
  check_value_rows<AgentSettingsFacetSummaryV1>({
      {R"({"state":"absent","coverage":"complete","native_checked":false})", summary_facet_absent},
      {R"(["recorded",{"complete":null},"restore",false])",
       R"({"state":"recorded","coverage":"complete","action":"restore","native_checked":false})"},
      {R"(["absent","complete",null])",
       "error: invalid length 3, expected struct AgentSettingsFacetSummaryV1 with 4 elements"},
      {R"({"state":"absent","coverage":"partial","native_checked":false})",
       "error: unknown variant `partial`, expected one of `complete`, `unavailable`, `not_ready`"},
      {R"({"state":"done","coverage":"complete","native_checked":false})",
       "error: unknown variant `done`, expected one of `absent`, `recorded`, `pending`, `needs_attention`, "
       "`unavailable`, `not_ready`"},
      {R"({"state":"recorded","coverage":"complete","action":"undo","native_checked":false})",
       "error: unknown variant `undo`, expected `configure` or `restore`"},
      {R"({"state":null,"coverage":"complete","native_checked":false})",
       "error: invalid type: null, expected string or map"},
      {R"({"state":"absent","coverage":"complete"})", "error: missing field `native_checked`"},
  });
  // Used for all three facets of an entry that is itself an array, to show that the positional
  // form nests and still comes back as named members.
  const std::string positional_facet = R"(["absent","complete",null,false])";
  check_value_rows<AgentSettingsSummaryEntryV1>({
      {R"(["a",)" + positional_facet + "," + positional_facet + "," + positional_facet + "]", summary_entry("a")},
      {summary_entry("a").substr(0, summary_entry("a").size() - 1) + R"(,"note":1})",
       "error: unknown field `note`, expected one of `context_id`, `model`, `collaboration`, `management_skill`"},
      {R"({"context_id":"a","model":)" + summary_facet_absent + "}", "error: missing field `collaboration`"},
  });
  // In `[[entry]]` the outer array is the summary with its one field by position and the inner
  // array is the list. So `[]` is a summary lacking its field, not an empty list, which is written
  // `{"entries":[]}`.
  check_value_rows<AgentSettingsSummaryV1>({
      {R"({"entries":[]})", R"({"entries":[]})"},
      {"[[" + summary_entry("a") + "]]", R"({"entries":[)" + summary_entry("a") + "]}"},
      {"[]", "error: invalid length 0, expected struct AgentSettingsSummaryV1 with 1 element"},
      {R"({"entries":null})", "error: invalid type: null, expected a sequence"},
      {"{}", "error: missing field `entries`"},
  });
  expect_fixture_round_trip<AgentSettingsSummaryV1>("GetAgentSettingsSummary.json");
}

TEST(AgentSettingsSummaryRequest, ValidBoundsCountBytesAndRepeats) {
  std::vector<std::string> many;
  // 129 distinct ids are one more than a request may hold. `most` takes the first 128 of them, the
  // largest count accepted.
  for (int i = 0; i < 129; ++i) many.push_back("ctx-" + std::to_string(i));
  std::vector<std::string> most(many.begin(), many.begin() + 128);
  // One character of four bytes. Repeated 64 times it makes 256 bytes, the longest id accepted,
  // the same as 256 single-byte letters; 257 bytes are refused.
  const std::string four_byte = "\xF0\x9F\x98\x80";
  struct ValidRow {
    std::vector<std::string> ids;
    bool valid;
  };
  // No ids at all is a valid request, but an empty id is not. The repeat in `a`, `b`, `a` is not
  // adjacent, so comparing neighbours alone would miss it.
  const std::vector<ValidRow> rows = {
      {{}, true},
      {{"a", "b"}, true},
      {most, true},
      {many, false},
      {{repeated(four_byte, 64)}, true},
      {{std::string(256, 'x')}, true},
      {{std::string(257, 'x')}, false},
      {{""}, false},
      {{"a", "b", "a"}, false},
  };
  for (const auto& row : rows) {
    EXPECT_EQ(valid(AgentSettingsSummaryRequestV1{row.ids}), row.valid) << row.ids.size();
  }
  // Reading bounds nothing: an oversized request is built and then refused by `valid`.
  const auto oversized = codec::from_value<AgentSettingsSummaryRequestV1>(
      parsed(R"({"context_ids":[)" + repeated(R"("a",)", 128) + R"("a"]})"));
  // The text holds 128 copies of `"a",` plus a last `"a"`, 129 ids in total, so it breaks the
  // count limit and the ban on repeats at once.
  ASSERT_TRUE(oversized);
  EXPECT_FALSE(valid(*oversized));
  EXPECT_EQ(json::to_compact(codec::to_value(AgentSettingsSummaryRequestV1{{"b", "a"}})),
            R"({"context_ids":["b","a"]})");
}

TEST(AgentSettingsSummaryAcceptance, FollowsTheCoherenceTable) {
  struct CoherenceRow {
    std::string_view facet;
    bool coherent;
  };
  // In the coherent rows, `unavailable` and `not_ready` states pair with the coverage of the same
  // name and the other states with `complete`. An action is present exactly when the state is
  // `recorded`, and `native_checked` is false. Each later row breaks this rule; the array
  // positions are state, coverage, action, native_checked.
  const CoherenceRow rows[] = {
      {R"(["absent","complete",null,false])", true},
      {R"(["recorded","complete","configure",false])", true},
      {R"(["recorded","complete","restore",false])", true},
      {R"(["pending","complete",null,false])", true},
      {R"(["needs_attention","complete",null,false])", true},
      {R"(["unavailable","unavailable",null,false])", true},
      {R"(["not_ready","not_ready",null,false])", true},
      {R"({"state":"recorded","coverage":"complete","native_checked":false})", false},
      {R"(["pending","complete","configure",false])", false},
      {R"(["unavailable","complete",null,false])", false},
      {R"(["absent","not_ready",null,false])", false},
      {R"(["recorded","unavailable","restore",false])", false},
      {R"(["absent","complete",null,true])", false},
  };
  for (const auto& row : rows) {
    const auto facet = codec::from_value<AgentSettingsFacetSummaryV1>(parsed(row.facet));
    ASSERT_TRUE(facet) << row.facet;
    EXPECT_EQ(coherent(*facet), row.coherent) << row.facet;
  }
}

TEST(AgentSettingsSummaryAcceptance, AnswersEveryAskedContextExactlyOnce) {
  const std::string recorded_without_action = R"({"state":"recorded","coverage":"complete","native_checked":false})";
  const std::string native_checked = R"({"state":"absent","coverage":"complete","native_checked":true})";
  struct AcceptRow {
    std::vector<std::string> asked;
    std::vector<std::string> entries;
    bool accepted;
  };
  // Entries may arrive in a different order from the ids asked for. A missing, repeated or foreign
  // entry, or one incoherent facet, refuses the whole summary rather than dropping that entry. In
  // the `a`, `a` row the count matches, so comparing sizes would not be enough.
  const std::vector<AcceptRow> rows = {
      {{"a", "b"}, {summary_entry("b"), summary_entry("a")}, true},
      {{}, {}, true},
      {{"a", "b"}, {summary_entry("a")}, false},
      {{"a", "b"}, {summary_entry("a"), summary_entry("a")}, false},
      {{"a", "b"}, {summary_entry("a"), summary_entry("c")}, false},
      {{}, {summary_entry("a")}, false},
      {{"a"}, {summary_entry("a", recorded_without_action)}, false},
      {{"a"}, {summary_entry("a", native_checked)}, false},
  };
  for (const auto& row : rows) {
    std::string entries;
    // The separator goes before every entry but the first, so an empty list gives
    // `{"entries":[]}`.
    for (const auto& entry : row.entries) entries += (entries.empty() ? "" : ",") + entry;
    const auto summary = codec::from_value<AgentSettingsSummaryV1>(parsed(R"({"entries":[)" + entries + "]}"));
    ASSERT_TRUE(summary) << entries;
    const auto accepted = accept_summary(AgentSettingsSummaryRequestV1{row.asked}, *summary);
    EXPECT_EQ(accepted.has_value(), row.accepted) << entries;
    // All refusals give the same code, so a caller cannot tell an incomplete answer from an
    // incoherent one.
    if (!accepted) {
      EXPECT_EQ(accepted.error(), "AGENT_STATUS_UNAVAILABLE") << entries;
    } else {
      EXPECT_EQ(accepted->size(), row.asked.size());
      // Accepted rows use default facets throughout, so the expected entry can be rebuilt from its
      // key alone. Together with the size check, this shows that each entry is filed under its own
      // context id.
      for (const auto& [context_id, entry] : *accepted) {
        EXPECT_EQ(entry.context_id, context_id);
        EXPECT_EQ(codec::to_compact(entry), summary_entry(context_id));
      }
    }
  }
  // The stand-in's summary answers exactly its two contexts.
  const auto standin = codec::from_value<AgentSettingsSummaryV1>(parsed(standin_fixture("GetAgentSettingsSummary.json")));
  ASSERT_TRUE(standin);
  EXPECT_TRUE(accept_summary(AgentSettingsSummaryRequestV1{{"ctx-claude", "ctx-codex"}}, *standin));
}

}  // namespace
}  // namespace norvane_application_api::agent_settings
