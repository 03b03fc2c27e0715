/*
 * Pins the JSON forms of group ids and branches, the ordering of group ids, the exact texts of
 * compiled plan errors and the rule for digest references. Forms are tested as rows that pair an
 * input with either the JSON written back or an "error: " text. These texts and spellings are
 * compared in full, so a small change in wording or in member order shows up here.
 */
#include <gtest/gtest.h>

#include "norvane/domain/testing/records.hpp"

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized.hpp"
#include "norvane/domain/routing/native_protocol_error.hpp"

namespace norvane_domain::routing {
namespace {

using testing::check_text_rows;
using testing::check_value_rows;

// A group id is a bare string, or an object with a single key when it carries a number.
TEST(MaterializedGroupId, Forms) {
  // Reading is more lenient than writing: {"free":null} is accepted but comes back as "free".
  // Branch numbers are unsigned 16-bit, so 65535 passes while 65536 and -1 are refused. Names are
  // case-sensitive, and a branch without its number is an error.
  check_value_rows<MaterializedGroupId>({
      {R"("economy")", R"("economy")"},
      {R"({"free":null})", R"("free")"},
      {R"("custom")", R"("custom")"},
      {R"({"branch":3})", R"({"branch":3})"},
      {R"({"branch_primary":65535})", R"({"branch_primary":65535})"},
      {R"({"branch":65536})", "error: invalid value: integer `65536`, expected u16"},
      {R"({"branch":-1})", "error: invalid value: integer `-1`, expected u16"},
      {R"("Economy")",
       "error: unknown variant `Economy`, expected one of `economy`, `primary`, `free`, `custom`, `branch`, "
       "`branch_primary`"},
      {R"("branch")", "error: invalid type: unit variant, expected struct variant MaterializedGroupId::Branch"},
      {R"({"branch":1,"free":null})", "error: invalid value: map, expected map with a single key"},
  });
}

// The case counts before the number: BranchGroup{65535} still sorts below BranchPrimaryGroup{0}.
TEST(MaterializedGroupId, OrderedByCaseThenNumber) {
  const std::vector<MaterializedGroupId> ordered = {
      EconomyGroup{}, PrimaryGroup{}, FreeGroup{}, CustomGroup{}, BranchGroup{0}, BranchGroup{7},
      BranchGroup{65535}, BranchPrimaryGroup{0}, BranchPrimaryGroup{2},
  };
  // Compares neighbours in both directions, so two ids that were equal, or each less than the
  // other, would fail. Stopping at i + 1 keeps the last access inside the vector.
  for (std::size_t i = 0; i + 1 < ordered.size(); ++i) {
    EXPECT_LT(ordered[i], ordered[i + 1]) << i;
    EXPECT_FALSE(ordered[i + 1] < ordered[i]) << i;
  }
  EXPECT_EQ(MaterializedGroupId(BranchGroup{3}), MaterializedGroupId(BranchGroup{3}));
  // Equal numbers do not make equal ids; the case has to match as well.
  EXPECT_NE(MaterializedGroupId(BranchGroup{3}), MaterializedGroupId(BranchPrimaryGroup{3}));
  // Filled from back to front, so the set has to restore the order by its own comparison.
  const std::set<MaterializedGroupId> set(ordered.rbegin(), ordered.rend());
  EXPECT_TRUE(std::equal(set.begin(), set.end(), ordered.begin()));
}

// A branch can be read from an object with its members in any order, or from an array by position.
// It is written back as an object in a fixed order.
TEST(MaterializedBranch, Forms) {
  // The two optional members differ on output: a missing primary_group is written as null, while a
  // missing judgment is left out. An array may stop after five elements, since the judgment comes
  // last; four are too few and seven too many. Inside the judgment, the leading null of the
  // competence array is read but not written back.
  check_value_rows<MaterializedBranchV1>({
      {R"({"id":"b","name":"n","condition":"c","group":{"branch":0}})",
       R"({"id":"b","name":"n","condition":"c","group":{"branch":0},"primary_group":null})"},
      {R"({"judgment":null,"primary_group":{"branch_primary":0},"group":"economy","condition":"c","name":"n","id":"b"})",
       R"({"id":"b","name":"n","condition":"c","group":"economy","primary_group":{"branch_primary":0}})"},
      {R"(["b","n","c","free",null])", R"({"id":"b","name":"n","condition":"c","group":"free","primary_group":null})"},
      {R"(["b","n","c","free",null,{"degree":[1,"a","b","c"],"competence":[null,2,"i",["x","y","z"]]}])",
       R"({"id":"b","name":"n","condition":"c","group":"free","primary_group":null,"judgment":)"
       R"({"degree":{"simple_threshold_millis":1,"instructions":"a","simple":"b","complex":"c"},)"
       R"("competence":{"floor_millis":2,"instructions":"i","criteria":["x","y","z"]}}})"},
      {R"(["b","n","c","free"])", "error: invalid length 4, expected struct MaterializedBranchV1 with 6 elements"},
      {R"(["b","n","c","free",null,null,1])",
       "error: invalid length 7, expected fewer elements in array"},
      {R"("b")", R"(error: invalid type: string "b", expected struct MaterializedBranchV1)"},
      {R"({"id":"b","name":"n","condition":"c"})", "error: missing field `group`"},
      {R"({"id":"b","name":"n","condition":"c","group":"free","extra":1})",
       "error: unknown field `extra`, expected one of `id`, `name`, `condition`, `group`, `primary_group`, "
       "`judgment`"},
  });
  // A repeated key is a property of the text, so this row is read from text and not from a value.
  check_text_rows<MaterializedBranchV1>({
      {R"({"id":"b","id":"b","name":"n","condition":"c","group":"free"})",
       "error: duplicate field `id`"},
  });
}

// A new error kind needs a row here with its exact text, because nothing in the loop notices a
// kind that is absent from the table.
TEST(CompiledPlanError, EveryCaseDisplaysItsTextAndReadsFailWithIt) {
  using Kind = CompiledPlanError::Kind;
  // The first two rows wrap a native protocol error and expect its own text, with no prefix added
  // by the wrapper.
  const std::pair<CompiledPlanError, std::string_view> cases[] = {
      {CompiledPlanError::native_protocol(NativeProtocolError::incompatible_state_reference("smart_saving.degree")),
       "native state reference is incompatible in scope smart_saving.degree"},
      {CompiledPlanError::native_protocol(NativeProtocolError(NativeProtocolError::Kind::digest_mismatch)),
       "native protocol digest does not match frozen content"},
      {CompiledPlanError(Kind::schema_unsupported), "compiled AgentPlan schema is unsupported"},
      {CompiledPlanError(Kind::compiler_revision_unsupported), "compiled AgentPlan compiler revision is unsupported"},
      {CompiledPlanError(Kind::identity_invalid), "compiled AgentPlan identity or revision is invalid"},
      {CompiledPlanError(Kind::fact_reference_invalid), "compiled AgentPlan fact reference is invalid"},
      {CompiledPlanError(Kind::request_groups_not_closed), "compiled AgentPlan request groups are not closed"},
      {CompiledPlanError(Kind::duplicate_candidate), "compiled AgentPlan contains a duplicate candidate"},
      {CompiledPlanError(Kind::candidate_not_closed), "compiled AgentPlan candidate is not closed"},
      {CompiledPlanError(Kind::exact_reasoning_invalid), "compiled AgentPlan exact reasoning is invalid"},
      {CompiledPlanError(Kind::ordering_unjustified),
       "compiled AgentPlan ordering facts do not justify the materialized order"},
      {CompiledPlanError(Kind::limits_invalid), "compiled AgentPlan limits are invalid"},
      {CompiledPlanError(Kind::classifier_invalid), "compiled AgentPlan classifier is invalid"},
      {CompiledPlanError(Kind::strict_free_non_free_attempt), "strict-free compiled route contains a non-free attempt"},
      {CompiledPlanError(Kind::canonical_encoding_failed), "compiled AgentPlan canonical encoding failed"},
      {CompiledPlanError(Kind::digest_mismatch), "compiled AgentPlan digest does not match its body"},
      {CompiledPlanError(Kind::route_digest_mismatch),
       "compiled AgentPlan materialized route digest does not match executable semantics"},
  };
  for (const auto& [error, text] : cases) {
    EXPECT_EQ(error.display(), text);
    // The read error must carry the same message, so a failure while reading looks the same as one
    // shown directly.
    EXPECT_EQ(error.to_read_error().message, text);
  }
  const auto carried = NativeProtocolError::incompatible_state_reference("smart_saving.degree");
  // Wrapping keeps the whole inner error, scope included, and not just its text.
  EXPECT_EQ(CompiledPlanError::native_protocol(carried).native_protocol_error(), carried);
  EXPECT_EQ(CompiledPlanError::native_protocol(carried).kind(), Kind::native_protocol);
}

// The check covers the spelling of the digest and refuses one well-formed value, the digest of no
// bytes. It cannot tell whether content with that digest exists.
TEST(CompiledPlanDigestReference, OnlyTheLowerCaseDigestOfSomeContentIsValid) {
  // The SHA-256 digest of the single letter a: a prefix of 7 characters and 64 hex digits, 71 in
  // all. Cut to 70 it is one digit short, and with "b" appended it is one too long.
  const std::string of_a = "sha256:ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb";
  const struct {
    std::string text;
    bool invalid;
  } cases[] = {
      {of_a, false},
      {"sha256:0000000000000000000000000000000000000000000000000000000000000000", false},
      {"sha256:e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855", true},  // of no bytes
      {"sha256:CA978112CA1BBDCAFAC231B39A23DC4DA786EFF8147C4E72B9807785AFEE48BB", true},
      {"sha256:ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bB", true},
      {"sha256:E3B0C44298FC1C149AFBF4C8996FB92427AE41E4649B934CA495991B7852B855", true},
      {of_a.substr(0, 70), true},
      {of_a + "b", true},
      {"SHA256:ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb", true},
      {"sha512:ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bb", true},
      {"sha256:ca978112ca1bbdcafac231b39a23dc4da786eff8147c4e72b9807785afee48bg", true},
      {" " + of_a, true},
      {"", true},
      {"sha256:", true},
  };
  // invalid_digest returns true for a bad reference, so the flag in the table has the same sense.
  // One capital digit, a "g" or a leading space is enough to make it true.
  for (const auto& c : cases) EXPECT_EQ(invalid_digest(c.text), c.invalid) << c.text;
  // Ties the rule to the digests the program makes itself: the output of of_bytes for non-empty
  // content has to pass.
  EXPECT_FALSE(invalid_digest(change::CanonicalDigest::of_bytes(std::string_view("x")).text()));
}

}  // namespace
}  // namespace norvane_domain::routing
