/*
 * Checks the management snapshot, a list of sources with separate lists of subscription modes and
 * links, and the masked key views. Row tables cover reading, writing and refusals; the remaining
 * tests cover the lookups made on records already read. Those lookups share one pattern: entries
 * are matched by exact id, in some cases by revision or generation too, and the first match in
 * list order wins. A lookup that finds nothing gives null or nullopt and not an error.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "norvane/application_api/compute_read_model/key_masks.hpp"
#include "norvane/application_api/compute_read_model/management.hpp"
#include "protocol_test_support.hpp"
#include "standin_fixtures.hpp"

namespace norvane_application_api::compute_read_model {
namespace {

using namespace norvane_application_api::test_support;

// A source in written form: its optional members are left out, its lists are empty, and its
// revision is 5. The mode tests depend on that revision and on the id s-1.
constexpr std::string_view snapshot_source =
    R"({"source_id":"s-1","revision":5,"display_name":"Alpha","provenance":"registered","connection_identity":{"access_kind":"subscription"},"target":{"scheme":"https","authority":"a.example","port":443,"request_path":"/v1","upstream_protocol":"messages","protocol_profile_id":"p","protocol_profile_revision":1},"authentication":{"kind":"none"},"state":"ready","models":[],"keys":[],"ready_model_count":0,"actions":[]})";

// A snapshot with one source, no mode entries and `tail` after them (each member with its leading comma).
std::string snapshot_text(std::string_view runtime_state = "complete", std::string_view tail = {}) {
  // The runtime state is inserted as given, so a caller can also pass one that is not valid. The
  // tail follows subscription_modes, which is where subscription_api_links stands in the written
  // order.
  return R"({"schema":"x","revisions":{"target":9},"runtime_state":")" + std::string(runtime_state) +
         R"(","sources":[)" + std::string(snapshot_source) + R"(],"subscription_modes":[])" + std::string(tail) + "}";
}

// The links have three input forms but two meanings. Absent and null both become none and are left
// out when written, while an empty list is a value of its own and is written as [].
TEST(ComputeManagementSnapshot, LinksAbsentOrNullAreNoneAndAnEmptyListStays) {
  // The shortest snapshot that writes back unchanged; the other texts here add to it or alter it.
  const std::string least = snapshot_text();
  const std::string empty_links = snapshot_text("complete", R"(,"subscription_api_links":[])");
  const std::string one_link =
      snapshot_text("partial", R"(,"subscription_api_links":[{"source_id":"s-1","api_source_id":"s-2"}])");
  // The schema is required but its text is not checked on reading: "x", "s" and the empty string
  // are all accepted. The last row gives the members in reverse and gets them back in the fixed
  // order.
  check_value_rows<ComputeManagementSnapshotV3>({
      {least, least},
      {snapshot_text("complete", R"(,"subscription_api_links":null)"), least},
      {empty_links, empty_links},
      {one_link, one_link},
      {replaced(least, R"("schema":"x")", R"("schema":"")"), replaced(least, R"("schema":"x")", R"("schema":"")")},
      {R"({"subscription_modes":[],"sources":[],"runtime_state":"partial","revisions":{"target":0},"schema":"s"})",
       R"({"schema":"s","revisions":{"target":0},"runtime_state":"partial","sources":[],"subscription_modes":[]})"},
  });
  // Checks the member itself, since the written text shows none only by leaving something out.
  EXPECT_FALSE(read_value_record<ComputeManagementSnapshotV3>(least).subscription_api_links);
  // Held by value, so the checks below do not depend on the life of the snapshot it was read from.
  const auto kept = read_value_record<ComputeManagementSnapshotV3>(empty_links).subscription_api_links;
  // Must hold before kept is dereferenced on the next line.
  ASSERT_TRUE(kept);
  EXPECT_TRUE(kept->empty());
}

// There is no partial result: a fault in a source or in a mode entry fails the read just as a
// fault at the top does. A caller gets either a complete record or an error.
TEST(ComputeManagementSnapshot, AnyFaultInsideRefusesTheWholeSnapshot) {
  const std::string least = snapshot_text();
  // The replacement rows start from a valid snapshot and break one thing, so the expected message
  // can only come from that change. A revision of 4.0 is refused although it is a whole number,
  // because a number written with a fraction counts as floating point. An unknown mode is refused
  // too, not passed on as text.
  check_value_rows<ComputeManagementSnapshotV3>({
      {snapshot_text("Complete"), "error: unknown variant `Complete`, expected `complete` or `partial`"},
      {snapshot_text("complete", R"(,"generated_at":1)"),
       "error: unknown field `generated_at`, expected one of `schema`, `revisions`, `runtime_state`, `sources`, "
       "`subscription_modes`, `subscription_api_links`"},
      {replaced(least, R"("actions":[])", R"("actions":[],"pinned":true)"),
       "error: unknown field `pinned`, expected one of `display_template_id`, `inventory_path`, `source_id`, "
       "`revision`, `display_name`, `provenance`, `connection_identity`, `target`, `authentication`, "
       "`additional_native_endpoints`, `state`, `models`, `keys`, `ready_model_count`, `actions`"},
      {replaced(least, R"("subscription_modes":[])",
                R"("subscription_modes":[{"source_id":"s-1","source_revision":5,"mode":"cpa_managed","since":0}])"),
       "error: unknown field `since`, expected one of `source_id`, `source_revision`, `mode`"},
      {replaced(least, R"("subscription_modes":[])",
                R"("subscription_modes":[{"source_id":"s-1","source_revision":-4,"mode":"cpa_managed"}])"),
       "error: invalid value: integer `-4`, expected u64"},
      {replaced(least, R"("subscription_modes":[])",
                R"("subscription_modes":[{"source_id":"s-1","source_revision":4.0,"mode":"cpa_managed"}])"),
       "error: invalid type: floating point `4.0`, expected u64"},
      {replaced(least, R"("subscription_modes":[])",
                R"("subscription_modes":[{"source_id":"s-1","source_revision":4,"mode":"borrowed"}])"),
       "error: unknown variant `borrowed`, expected `native_borrowed` or `cpa_managed`"},
      {replaced(least, R"(,"subscription_modes":[])", ""), "error: missing field `subscription_modes`"},
      {replaced(least, R"("schema":"x")", R"("schema":null)"), "error: invalid type: null, expected a string"},
      {R"(["x",{"target":9},"complete",[],[]])", "error: invalid type: sequence, expected struct ComputeManagementSnapshotV3"},
  });
  // Read from the text of a frame, a member given twice is refused, also inside a source.
  check_text_rows<ComputeManagementSnapshotV3>({
      {replaced(least, R"("schema":"x")", R"("schema":"x","schema":"x")"), "error: duplicate field `schema`"},
      {replaced(least, R"("revision":5)", R"("revision":5,"revision":5)"), "error: duplicate field `revision`"},
  });
}

// After the round trip, the fixture is used to go from a source id to the source and from the
// source to its mode, the way the two lookups are meant to be chained.
TEST(ComputeManagementSnapshot, StandinSnapshotReadsAndWritesBackUnchanged) {
  expect_fixture_round_trip<ComputeManagementSnapshotV3>("ListComputeV3.json");
  const auto snapshot = read_value_record<ComputeManagementSnapshotV3>(standin_fixture("ListComputeV3.json"));
  EXPECT_EQ(snapshot.sources.size(), 3u);
  // The lookup gives a pointer, null when no source has the id, as the last line of this test
  // shows with src-absent.
  const ComputeManagedSourceViewV2* subscription = snapshot.source("src-beta-sub");
  // Must stop here on null, since the next line dereferences the pointer.
  ASSERT_NE(subscription, nullptr);
  EXPECT_EQ(snapshot.subscription_mode(*subscription), ComputeSubscriptionModeV1::cpa_managed);
  EXPECT_EQ(snapshot.source("src-absent"), nullptr);
}

// A mode entry applies to a source only at the source's own revision; the first applying entry wins.
TEST(ComputeManagementSnapshot, ModeEntryAppliesOnlyAtTheSourcesRevision) {
  // An expected value of nullopt stands for a source to which no mode entry applies.
  struct ModeCase {
    std::string_view modes;
    std::optional<ComputeSubscriptionModeV1> expected;
  };
  // The source is s-1 at revision 5. The single entries fail one at a time on revision 4, on the
  // id s-2 and on the id S-1, which differs in case only. In the fifth case the entry at revision
  // 4 is passed over and the search goes on to the one at revision 5. In the last case both
  // entries apply and the first one decides.
  const ModeCase cases[] = {
      {"[]", std::nullopt},
      {R"([{"source_id":"s-1","source_revision":4,"mode":"native_borrowed"}])", std::nullopt},
      {R"([{"source_id":"s-2","source_revision":5,"mode":"native_borrowed"}])", std::nullopt},
      {R"([{"source_id":"S-1","source_revision":5,"mode":"native_borrowed"}])", std::nullopt},
      {R"([{"source_id":"s-1","source_revision":4,"mode":"native_borrowed"},{"source_id":"s-1","source_revision":5,"mode":"cpa_managed"}])",
       ComputeSubscriptionModeV1::cpa_managed},
      {R"([{"source_id":"s-1","source_revision":5,"mode":"native_borrowed"},{"source_id":"s-1","source_revision":5,"mode":"cpa_managed"}])",
       ComputeSubscriptionModeV1::native_borrowed},
  };
  for (const auto& c : cases) {
    // Puts the case's list in place of the empty one, so the source stays the same in every case.
    const auto snapshot = read_value_record<ComputeManagementSnapshotV3>(
        replaced(snapshot_text(), R"("subscription_modes":[])", R"("subscription_modes":)" + std::string(c.modes)));
    // Guards the call to front, which is undefined on an empty list. A failure here ends the whole
    // test, so the cases after it do not run.
    ASSERT_EQ(snapshot.sources.size(), 1u);
    EXPECT_EQ(snapshot.subscription_mode(snapshot.sources.front()), c.expected) << c.modes;
  }
}

// ----- Masked keys -----

TEST(ComputeKeyMasks, EveryMemberRequiredAndAlwaysWritten) {
  // The expected revision has no default: a query that does not say which revision it was made for
  // is refused. The text "3" is not converted to a number.
  check_value_rows<ComputeKeyMasksQueryV1>({
      {R"({"expected_source_revision":3,"source_id":"s"})", R"({"source_id":"s","expected_source_revision":3})"},
      {R"({"source_id":"s"})", "error: missing field `expected_source_revision`"},
      {R"({"source_id":"s","expected_source_revision":-1})", "error: invalid value: integer `-1`, expected u64"},
      {R"({"source_id":"s","expected_source_revision":"3"})", "error: invalid type: string \"3\", expected u64"},
      {R"({"source_id":"s","expected_source_revision":3,"key_id":"k"})",
       "error: unknown field `key_id`, expected `source_id` or `expected_source_revision`"},
      {R"(["s",3])", "error: invalid type: sequence, expected struct ComputeKeyMasksQueryV1"},
  });
  // An empty list of keys is a valid answer, while a missing or null list is not. An entry without
  // its masked key refuses the whole view.
  check_value_rows<ComputeKeyMasksViewV1>({
      {R"({"source_id":"s","source_revision":0,"keys":[]})", R"({"source_id":"s","source_revision":0,"keys":[]})"},
      {R"({"source_id":"s","source_revision":0})", "error: missing field `keys`"},
      {R"({"source_id":"s","source_revision":0,"keys":null})", "error: invalid type: null, expected a sequence"},
      {R"({"source_id":"s","source_revision":0,"keys":[{"key_id":"k","generation":1}]})",
       "error: missing field `masked_key`"},
      {R"({"source_id":"s","source_revision":0,"keys":[{"key_id":"k","generation":1.5,"masked_key":""}]})",
       "error: invalid type: floating point `1.5`, expected u64"},
  });
  // The masked text reaches the page byte for byte.
  check_value_rows<ComputeKeyMaskViewV1>({
      {R"({"masked_key":"sk-…\u0041 ","generation":18446744073709551615,"key_id":""})",
       R"({"key_id":"","generation":18446744073709551615,"masked_key":"sk-…A "})"},
  });
  // A full reply from the fixture, on top of the short texts above.
  expect_fixture_round_trip<ComputeKeyMasksViewV1>("GetComputeKeyMasksV1.json");
}

// A mask belongs to a key edit only when both the key id and the generation are the edit's.
TEST(ComputeKeyMasks, MaskMatchesTheEditsKeyAndGeneration) {
  // The id k-1 is listed with generations 1 and 2, so a lookup for generation 2 has to go past an
  // entry whose id already matches. k-2 has generation 0, which shows that zero is an ordinary
  // generation and not a sign for none.
  const auto view = read_value_record<ComputeKeyMasksViewV1>(
      R"({"source_id":"s","source_revision":5,"keys":[{"key_id":"k-1","generation":1,"masked_key":"old"},{"key_id":"k-1","generation":2,"masked_key":"new"},{"key_id":"k-2","generation":0,"masked_key":"two"}]})");
  struct MaskCase {
    std::string_view key_id;
    std::uint64_t generation;
    std::optional<std::string_view> expected;
  };
  // For k-1 the generations 1 and 2 give old and new, and 3 gives nothing: there is no fallback to
  // the nearest or latest entry. K-2 finds nothing because case counts.
  const MaskCase cases[] = {
      {"k-1", 2, "new"}, {"k-1", 1, "old"}, {"k-1", 3, std::nullopt},
      {"k-2", 0, "two"}, {"k-2", 1, std::nullopt}, {"K-2", 0, std::nullopt}, {"k-3", 0, std::nullopt},
  };
  for (const auto& c : cases) {
    // Null when no entry has both the id and the generation.
    const ComputeKeyMaskViewV1* mask = view.mask_for(c.key_id, c.generation);
    // A null mask becomes nullopt, so a missing entry stays distinct from one whose masked text is
    // empty. The optional type is spelled out because a text and nullopt have no common type for
    // the conditional.
    EXPECT_EQ(mask ? std::optional<std::string_view>(mask->masked_key) : std::nullopt, c.expected)
        << c.key_id << "@" << c.generation;
  }
}

// Without a generation the first entry of the key id wins, compared byte for byte.
TEST(ComputeKeyMasks, FirstMaskOfAKeyIgnoresTheGeneration) {
  // The same keys as in the test before, so the results can be compared: k-1 gives old here
  // because that entry is listed first, not because its generation is lower.
  const auto view = read_value_record<ComputeKeyMasksViewV1>(
      R"({"source_id":"s","source_revision":5,"keys":[{"key_id":"k-1","generation":1,"masked_key":"old"},{"key_id":"k-1","generation":2,"masked_key":"new"},{"key_id":"k-2","generation":0,"masked_key":"two"}]})");
  // The id must match in full. k- is only the start of the listed ids and finds nothing, and
  // neither does the empty id.
  const std::pair<std::string_view, std::optional<std::string_view>> cases[] = {
      {"k-1", "old"}, {"k-2", "two"}, {"K-1", std::nullopt}, {"k-", std::nullopt}, {"", std::nullopt}};
  for (const auto& [key_id, expected] : cases) {
    // As with mask_for, null means that no entry matched.
    const ComputeKeyMaskViewV1* mask = view.first_mask_of(key_id);
    EXPECT_EQ(mask ? std::optional<std::string_view>(mask->masked_key) : std::nullopt, expected) << key_id;
  }
}

}  // namespace
}  // namespace norvane_application_api::compute_read_model
