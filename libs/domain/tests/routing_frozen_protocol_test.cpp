/*
 * Checks the frozen native protocol record: its content digest, JSON forms, validation, comparison
 * with the settings of a route, and the search for state names in assessment texts. A record is
 * sealed through with_context, which stores the digest of the content, and the tests then alter a
 * copy. Whether the copy is sealed again decides which error can appear, because validation
 * compares the digest before it looks at layout, scopes and decision. Results are compared as
 * text, with "valid" for success, so one table can hold both outcomes.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/assessment.hpp"
#include "norvane/domain/routing/kestrion_c_frozen.hpp"
#include "norvane/domain/testing/frozen_protocol.hpp"
#include "norvane/domain/testing/records.hpp"

namespace norvane_domain::routing {
namespace {

namespace codec = json::codec;
using Kind = NativeProtocolError::Kind;

// A failed read is reported but does not stop the test, since a fatal gtest assertion cannot be
// used in a function that returns a value. The caller then goes on with a default-constructed
// record, so T needs a default constructor.
template <class T>
T frozen_read(std::string_view text) {
  auto record = codec::from_value<T>(testing::parsed(text));
  EXPECT_TRUE(record) << text << ": " << (record ? "" : record.error().message);
  return record ? *record : T{};
}

// The members of `applicability` stand in the order b, a on purpose: Forms expects them to be
// written as a, b. The cap of 8 is the highest that validation allows.
constexpr std::string_view frozen_synthetic_protocol =
    R"({"schema":"norvane.kestrion-c/v4","fixed":{"degree_prefix":"a","assessment_wrapper":"w",)"
    R"("applicability":{"b":1,"a":2}},"prior_context_max_turns":8})";
// The instructions start with the wrapper "w" and a space, the shape that validation demands of an
// assessment. The two figures are thousandths, with 1000 as their upper limit.
constexpr std::string_view frozen_synthetic_scope =
    R"({"assessment":{"type":"score","instructions":"w x","criteria":["1","2","3"]},)"
    R"("simple_threshold_millis":800,"competence_floor_millis":500,"standard":"default"})";
// Fixed results for the synthetic record, without and with the budget. They catch a change in the
// way content is hashed, which a test that calculates both sides would miss.
constexpr std::string_view frozen_plain_digest =
    "sha256:771b8df81e84d4ea93dd8c9bdbbd9d570cb1039864d91fbf05d327e9d92412f2";
constexpr std::string_view frozen_budget_digest =
    "sha256:6c9c2b2bfa87dd11e84a60d1845bccf3ead565dc25a64e481e293fa5be4dbef6";

using testing::frozen_budget;
using testing::frozen_for;

// Returns the record without setting its digest; callers either seal it through with_context or
// ask for content_digest() directly.
FrozenNativeProtocolV1 frozen_synthetic() {
  FrozenNativeProtocolV1 record;
  record.protocol = frozen_read<NativeProtocolV1>(frozen_synthetic_protocol);
  record.context_layout = "norvane.partitioned-history/v1";
  record.decision = OrdinalDecision{"i", {{"simple", "s"}, {"complex", "c"}}};
  // An ordinal decision requires this scope name and exactly one scope.
  record.scopes.emplace("smart_saving", frozen_read<FrozenAssessmentScopeV1>(frozen_synthetic_scope));
  return record;
}

TEST(FrozenNativeProtocol, ContentDigest) {
  FrozenNativeProtocolV1 record = frozen_synthetic();
  // Taken before the record is sealed, yet it equals the digest of the sealed one further down, so
  // the stored digest is not part of the content it covers.
  EXPECT_EQ(record.content_digest()->text(), frozen_plain_digest);

  auto with_budget = FrozenNativeProtocolV1::with_context(record, frozen_budget());
  ASSERT_TRUE(with_budget);
  EXPECT_EQ(with_budget->digest.text(), frozen_budget_digest);
  EXPECT_EQ(with_budget->content_digest()->text(), frozen_budget_digest);
  // Removing the budget leads back to the first digest, which shows that an absent budget leaves
  // no trace in the hashed content.
  auto cleared = FrozenNativeProtocolV1::with_context(*with_budget, std::nullopt);
  ASSERT_TRUE(cleared);
  EXPECT_EQ(cleared->digest.text(), frozen_plain_digest);
  EXPECT_FALSE(cleared->context_budget);

  // The budget carries a seal of its own. Lowering its window to 16384 without sealing it again
  // makes with_context return an error instead of a record.
  ResolvedDecisionContextV1 unsealed = frozen_budget();
  unsealed.request_window_tokens = 16384;
  const auto differing = FrozenNativeProtocolV1::with_context(record, unsealed);
  ASSERT_FALSE(differing);
  EXPECT_EQ(differing.error().kind(), Kind::frozen_content_differs);

  // Member order inside an assessment is not part of the content; array order is.
  FrozenNativeProtocolV1 reordered = record;
  reordered.scopes["smart_saving"] = frozen_read<FrozenAssessmentScopeV1>(
      R"({"assessment":{"criteria":["1","2","3"],"instructions":"w x","type":"score"},)"
      R"("simple_threshold_millis":800,"competence_floor_millis":500,"standard":"default"})");
  EXPECT_EQ(reordered.content_digest()->text(), frozen_plain_digest);
  // The written text is the same as well, because members of an assessment are sorted when
  // written.
  EXPECT_EQ(codec::to_compact(reordered.scopes), codec::to_compact(record.scopes));
  reordered.scopes["smart_saving"] = frozen_read<FrozenAssessmentScopeV1>(
      R"({"assessment":{"type":"score","instructions":"w x","criteria":["2","1","3"]},)"
      R"("simple_threshold_millis":800,"competence_floor_millis":500,"standard":"default"})");
  EXPECT_NE(reordered.content_digest()->text(), frozen_plain_digest);
}

TEST(FrozenNativeProtocol, Forms) {
  // Sealing without a budget fills in the digest, which the expected text below contains.
  FrozenNativeProtocolV1 record = *FrozenNativeProtocolV1::with_context(frozen_synthetic(), std::nullopt);
  const std::string decision =
      R"({"kind":"ordinal","instructions":"i","levels":[{"id":"simple","criterion":"s"},{"id":"complex","criterion":"c"}]})";
  // Free JSON inside an assessment is written with sorted names, so criteria comes first although
  // the input began with type. The members of the scope around it keep their declared order.
  const std::string scope_sorted =
      R"({"assessment":{"criteria":["1","2","3"],"instructions":"w x","type":"score"},)"
      R"("simple_threshold_millis":800,"competence_floor_millis":500,"standard":"default"})";
  const std::string protocol_sorted =
      R"({"schema":"norvane.kestrion-c/v4","fixed":{"degree_prefix":"a","assessment_wrapper":"w",)"
      R"("applicability":{"a":2,"b":1}},"prior_context_max_turns":8})";
  // No `context_budget` member is expected, since an empty budget is left out when written.
  const std::string written = R"({"protocol":)" + protocol_sorted +
                              R"(,"context_layout":"norvane.partitioned-history/v1","decision":)" + decision +
                              R"(,"scopes":{"smart_saving":)" + scope_sorted + R"(},"digest":")" +
                              std::string(frozen_plain_digest) + R"("})";
  EXPECT_EQ(codec::to_compact(record), written);

  // Stops after the scopes and leaves the array open, so that the rows can vary the budget, the
  // digest and the closing bracket.
  const std::string head = "[" + protocol_sorted + R"(,"norvane.partitioned-history/v1",)" + decision +
                           R"(,{"smart_saving":)" + scope_sorted + "}";
  // In the array form the place of the budget must be filled, with null if there is none. Without
  // that null the digest text moves to fifth place, is read as the budget and fails on its type.
  // The object form may leave the budget out or give it as null, and both are written back without
  // it.
  const std::vector<std::pair<std::string, std::string>> rows = {
      {written, written},
      {head + R"(,null,")" + std::string(frozen_plain_digest) + R"("])", written},
      {head + R"(,")" + std::string(frozen_plain_digest) + R"("])",
       "error: invalid type: string \"" + std::string(frozen_plain_digest) +
           "\", expected struct ResolvedDecisionContextV1"},
      {head + R"(,null])", "error: invalid length 5, expected struct FrozenNativeProtocolV1 with 6 elements"},
      {head + "]", "error: invalid length 4, expected struct FrozenNativeProtocolV1 with 6 elements"},
      {written.substr(0, written.size() - 1) + R"(,"context_budget":null})", written},
      {written.substr(0, written.size() - 1) + R"(,"extra":1})",
       "error: unknown field `extra`, expected one of `protocol`, `context_layout`, `decision`, `scopes`, "
       "`context_budget`, `digest`"},
      {R"({"protocol":)" + protocol_sorted + "}", "error: missing field `context_layout`"},
  };
  for (const auto& [input, expected] : rows) {
    EXPECT_EQ(testing::from_value_written<FrozenNativeProtocolV1>(input), expected) << input;
  }
  EXPECT_EQ(testing::from_text_written<FrozenNativeProtocolV1>(R"({"digest":"a","digest":"a"})"),
            "error: duplicate field `digest`");

  // A budget is written whole, before the digest.
  auto with_budget = FrozenNativeProtocolV1::with_context(record, frozen_budget());
  const std::string budget_written = codec::to_compact(*with_budget);
  // The text searched for begins with the brace that closes the scopes, which pins the budget to
  // the place right after them.
  EXPECT_NE(budget_written.find(R"(},"context_budget":{"request_window_tokens":32768,)"), std::string::npos);
  EXPECT_EQ(frozen_read<FrozenNativeProtocolV1>(budget_written), *with_budget);

  // Reading a scope checks types, not limits: 65535 is accepted as a threshold although validation
  // stops at 1000, and 65536 fails because it does not fit u16. Sorting reaches nested objects
  // too, as {"d":1,"c":2} comes back with c first.
  const std::vector<std::pair<std::string, std::string>> scope_rows = {
      {R"([{"type":"score","b":{"d":1,"c":2}},0,65535,"other"])",
       R"({"assessment":{"b":{"c":2,"d":1},"type":"score"},"simple_threshold_millis":0,"competence_floor_millis":65535,"standard":"other"})"},
      {R"([null,0,65536,"x"])", "error: invalid value: integer `65536`, expected u16"},
      {R"([null,0,0])", "error: invalid length 3, expected struct FrozenAssessmentScopeV1 with 4 elements"},
      {R"({"assessment":1,"simple_threshold_millis":0,"competence_floor_millis":0})",
       "error: missing field `standard`"},
  };
  for (const auto& [input, expected] : scope_rows) {
    EXPECT_EQ(testing::from_value_written<FrozenAssessmentScopeV1>(input), expected) << input;
  }
}

// Gives a result without an error a text of its own, so that the tables can compare success and
// failure alike.
std::string frozen_error_text(const std::expected<void, NativeProtocolError>& result) {
  return result ? "valid" : result.error().display();
}

// Many different rules share this text. A row that expects it proves that the change was refused,
// but not by which rule, so a change should break a single rule.
constexpr std::string_view frozen_differs_text =
    "native protocol frozen content differs from effective authoring";

// A change to a sealed synthetic record; the record is sealed again afterwards unless the change says not.
struct FrozenCase {
  std::string_view label;
  std::function<void(FrozenNativeProtocolV1&)> change;
  std::string_view expected;
  // Sealing again lets a change get past the digest comparison and reach the rule under test. With
  // false the old digest stays and the record is tested as altered after sealing.
  bool reseal = true;
};

// Returns a reference into the record, so assignments change the record itself. It needs at least
// one scope and must not be kept once the scopes are cleared.
json::Value& frozen_assessment(FrozenNativeProtocolV1& record) {
  return record.scopes.begin()->second.assessment.value;
}

// Keeps the order of the ids and does not look for duplicates; the options start without a
// refinement.
CategoricalDecision frozen_categories(std::vector<std::string> ids) {
  CategoricalDecision decision{"pick", {}};
  for (auto& id : ids) decision.options.push_back(CategoryOptionV1{std::move(id), "when so", std::nullopt});
  return decision;
}

// Turns the record into one with a scope per id and an option per id, which is the agreement that
// validation demands of a categorical decision.
void frozen_make_categorical(FrozenNativeProtocolV1& record, std::vector<std::string> ids) {
  // Copied, not referenced, because the next line destroys the scope it comes from.
  const FrozenAssessmentScopeV1 scope = record.scopes.begin()->second;
  record.scopes.clear();
  for (const auto& id : ids) record.scopes.emplace(id, scope);
  // The ids are moved away last, after the loop has used them as scope names.
  record.decision = frozen_categories(std::move(ids));
}

// The rows apply one change to a sealed, valid record and name the error that must come first.
// Schema, cap and the budget's own seal have their place ahead of the structural rules, and so
// does the digest.
TEST(FrozenNativeProtocol, ValidateInOrder) {
  // The real protocol's fixed content: the synthetic one is not a version's.
  const FrozenNativeProtocolV1 base = [] {
    FrozenNativeProtocolV1 record = frozen_synthetic();
    record.protocol.fixed = NativeFixedContentV1::c_v4();
    std::string wrapper = record.protocol.fixed.assessment_wrapper;
    // The new fixed content brings another wrapper, so the instructions must be rebuilt as
    // wrapper, space and text, or the base record would be invalid.
    frozen_assessment(record).as_object()["instructions"] = wrapper + " x";
    return *FrozenNativeProtocolV1::with_context(record, std::nullopt);
  }();
  // Ids c0 to c15 fill the limit of 16 scopes exactly; c16 makes the first count beyond it.
  std::vector<std::string> sixteen;
  for (int i = 0; i < 16; ++i) sixteen.push_back("c" + std::to_string(i));
  std::vector<std::string> seventeen = sixteen;
  seventeen.push_back("c16");
  const std::string_view mismatch = "native protocol digest does not match frozen content";
  const std::vector<FrozenCase> cases = {
      {"as sealed", [](auto&) {}, "valid"},
      {"with a budget", [](auto& r) { r.context_budget = frozen_budget(); }, "valid"},
      {"unknown schema", [](auto& r) { r.protocol.schema = "norvane.kestrion-c/v5"; },
       "native protocol semantic version is unsupported"},
      {"cap above 8", [](auto& r) { r.protocol.prior_context_max_turns = 9; },
       "native prior context cap must be between 0 and 8"},
      {"unsealed budget",
       [](auto& r) {
         // Both the budget's seal and the record's digest are out of date here. The expected error
         // is the one for the budget, so the budget is checked before the digest.
         r.context_budget = frozen_budget();
         r.context_budget->catalog_revision = 8;
       },
       frozen_differs_text, false},
      {"upper-case digest",
       [](auto& r) {
         std::string text = r.digest.text();
         // Starts at 7 to skip the prefix "sha256:", which has seven characters, and raises just
         // the hex letters. The unchecked constructor lets the text through, and the mismatch
         // shows that digests are compared with case.
         for (std::size_t i = 7; i < text.size(); ++i) text[i] = static_cast<char>(std::toupper(text[i]));
         r.digest = change::CanonicalDigest::from_unchecked_text(text);
       },
       mismatch, false},
      {"content changed after sealing", [](auto& r) { r.scopes.begin()->second.simple_threshold_millis = 1; },
       mismatch, false},
      {"budget added without sealing", [](auto& r) { r.context_budget = frozen_budget(); }, mismatch, false},
      {"other layout", [](auto& r) { r.context_layout = "norvane.partitioned-history/v2"; },
       frozen_differs_text},
      {"no scope", [](auto& r) { r.scopes.clear(); }, frozen_differs_text},
      {"16 scopes", [&](auto& r) { frozen_make_categorical(r, sixteen); }, "valid"},
      {"17 scopes", [&](auto& r) { frozen_make_categorical(r, seventeen); }, frozen_differs_text},
      {"thresholds of 1000",
       [](auto& r) {
         // 1000 is still allowed for both figures; the next two rows use 1001 for one figure at a
         // time.
         r.scopes.begin()->second.simple_threshold_millis = 1000;
         r.scopes.begin()->second.competence_floor_millis = 1000;
       },
       "valid"},
      {"simple threshold 1001", [](auto& r) { r.scopes.begin()->second.simple_threshold_millis = 1001; },
       frozen_differs_text},
      {"floor 1001", [](auto& r) { r.scopes.begin()->second.competence_floor_millis = 1001; },
       frozen_differs_text},
      {"standard custom", [](auto& r) { r.scopes.begin()->second.standard = "custom"; }, "valid"},
      {"standard Default", [](auto& r) { r.scopes.begin()->second.standard = "Default"; },
       frozen_differs_text},
      {"fourth assessment member", [](auto& r) { frozen_assessment(r).as_object()["extra"] = 1; },
       frozen_differs_text},
      {"type other than score", [](auto& r) { frozen_assessment(r).as_object()["type"] = "rank"; },
       frozen_differs_text},
      {"two criteria",
       [](auto& r) {
         // An assessment needs exactly three criteria.
         frozen_assessment(r).as_object()["criteria"] = json::Array{"1", "2"};
       },
       frozen_differs_text},
      {"blank criterion",
       [](auto& r) {
         // The second criterion consists of a plain space and an ideographic space, U+3000. It
         // must count as blank, so a test for ASCII whitespace alone would not do.
         frozen_assessment(r).as_object()["criteria"] = json::Array{"1", " \u3000", "3"};
       },
       frozen_differs_text},
      {"instructions without the wrapper",
       [](auto& r) { frozen_assessment(r).as_object()["instructions"] = "w x"; }, frozen_differs_text},
      {"wrapper without its space",
       [](auto& r) {
         // The wrapper has to be followed by a space; being a prefix of the instructions is not
         // enough.
         frozen_assessment(r).as_object()["instructions"] = r.protocol.fixed.assessment_wrapper + "x";
       },
       frozen_differs_text},
      {"assessment not an object", [](auto& r) { frozen_assessment(r) = json::Array{}; },
       frozen_differs_text},
      {"ordinal with a second scope", [](auto& r) { r.scopes.emplace("docs", r.scopes.begin()->second); },
       frozen_differs_text},
      {"ordinal under another scope name",
       [](auto& r) {
         // The scope is copied before the map is cleared and then stored under the other name, so
         // its content stays valid and the name alone is wrong.
         auto scope = r.scopes.begin()->second;
         r.scopes.clear();
         r.scopes.emplace("docs", scope);
       },
       frozen_differs_text},
      {"ordinal levels reversed",
       [](auto& r) {
         // Both levels are present, but the order must be simple and then complex.
         r.decision = OrdinalDecision{"i", {{"complex", "c"}, {"simple", "s"}}};
       },
       frozen_differs_text},
      {"ordinal blank instructions",
       [](auto& r) {
         r.decision = OrdinalDecision{" ", {{"simple", "s"}, {"complex", "c"}}};
       },
       frozen_differs_text},
      {"categorical",
       [](auto& r) {
         frozen_make_categorical(r, {"docs", "code"});
       },
       "valid"},
      {"categorical option named twice",
       [](auto& r) {
         frozen_make_categorical(r, {"docs", "code"});
         // Renamed after the scopes were built: the scopes are still docs and code, while the
         // options now name docs twice.
         std::get<CategoricalDecision>(r.decision).options[1].id = "docs";
       },
       frozen_differs_text},
      {"categorical ids differ from scopes",
       [](auto& r) {
         frozen_make_categorical(r, {"docs", "code"});
         // The counts still agree at two each, so the refusal must come from comparing the names.
         std::get<CategoricalDecision>(r.decision).options[1].id = "test";
       },
       frozen_differs_text},
      {"categorical reserved id",
       [](auto& r) {
         // The scope name used by ordinal decisions may not serve as a category id.
         frozen_make_categorical(r, {"docs", "smart_saving"});
       },
       frozen_differs_text},
      {"categorical one option", [](auto& r) { frozen_make_categorical(r, {"docs"}); }, frozen_differs_text},
      {"categorical bad refinement",
       [](auto& r) {
         frozen_make_categorical(r, {"docs", "code"});
         // A refinement follows the same rule as an ordinal decision and needs both levels; this
         // one has just simple.
         std::get<CategoricalDecision>(r.decision).options[0].refinement =
             OrdinalDefinitionV1{OrdinalKind::ordinal, "r", {{"simple", "s"}}};
       },
       frozen_differs_text},
      {"categorical good refinement",
       [](auto& r) {
         frozen_make_categorical(r, {"docs", "code"});
         std::get<CategoricalDecision>(r.decision).options[0].refinement =
             OrdinalDefinitionV1{OrdinalKind::ordinal, "r", {{"simple", "s"}, {"complex", "c"}}};
       },
       "valid"},
  };
  for (const auto& frozen_case : cases) {
    // Every case starts from a fresh copy, so changes do not add up from row to row.
    FrozenNativeProtocolV1 record = base;
    frozen_case.change(record);
    if (frozen_case.reseal) {
      auto digest = record.content_digest();
      ASSERT_TRUE(digest);
      // Stores the digest of the altered content, after which the digest comparison can no longer
      // be the reason for a refusal.
      record.digest = *digest;
    }
    EXPECT_EQ(frozen_error_text(record.validate()), frozen_case.expected) << frozen_case.label;
  }
}

// The record must match the settings it was frozen from, and a later change to those settings must
// be noticed.
TEST(FrozenNativeProtocol, AgainstSmartRoute) {
  JudgmentSettingsV1 judgment = JudgmentSettingsV1::standard();
  judgment.competence.standard = AssessmentStandardV1::default_;
  // Runs the same checks without and with a budget, since the budget is not part of the judgment
  // and must not affect the comparison.
  for (const auto& budget : {std::optional<ResolvedDecisionContextV1>(), std::optional(frozen_budget())}) {
    const FrozenNativeProtocolV1 frozen = frozen_for(DecisionDefinitionV1::from(judgment.degree.definition()),
                                                     {{"smart_saving", judgment}}, budget);
    EXPECT_EQ(frozen_error_text(frozen.validate_smart(judgment)), "valid");
    // The standard is frozen as text, here the name of the enum value set above.
    EXPECT_EQ(frozen.scopes.at("smart_saving").standard, "default");

    // From here the frozen record stays as it is and the settings move away from it, starting from
    // a new copy for each change.
    JudgmentSettingsV1 changed = judgment;
    changed.degree.simple_threshold_millis = 700;
    EXPECT_EQ(frozen_error_text(frozen.validate_smart(changed)), frozen_differs_text);
    changed = judgment;
    changed.competence.standard = std::nullopt;  // not stated counts as custom
    EXPECT_EQ(frozen_error_text(frozen.validate_smart(changed)), frozen_differs_text);
    changed = judgment;
    // Settings that are themselves unfit, here through blank instructions, are reported with the
    // same error and not with one of their own.
    changed.degree.instructions = " ";
    EXPECT_EQ(frozen_error_text(frozen.validate_smart(changed)), frozen_differs_text);
  }
  FrozenNativeProtocolV1 broken =
      frozen_for(DecisionDefinitionV1::from(judgment.degree.definition()), {{"smart_saving", judgment}});
  // The record is not sealed again, and the error is the digest mismatch. So validate_smart checks
  // the record itself before it compares it with the settings.
  broken.context_layout = "x";
  EXPECT_EQ(frozen_error_text(broken.validate_smart(judgment)),
            "native protocol digest does not match frozen content");
}

// Only a branch with a primary group puts its name into the question.
MaterializedBranchV1 frozen_branch(std::string id, std::optional<JudgmentSettingsV1> judgment, bool primary) {
  // Name and condition are derived from the id, so "docs" gives "Branch docs" and "when docs". The
  // group is the same for every branch, and the primary group is set on request.
  return MaterializedBranchV1{
      .id = id,
      .name = "Branch " + id,
      .condition = "when " + id,
      .group = BranchGroup{1},
      .primary_group = primary ? std::optional<MaterializedGroupId>(BranchPrimaryGroup{1}) : std::nullopt,
      .judgment = std::move(judgment)};
}

// Freezes a definition made from two branches and then compares it with altered lists of branches.
// Ids, conditions, judgments and the name of the docs branch all take part in the comparison.
TEST(FrozenNativeProtocol, AgainstBranchesRoute) {
  JudgmentSettingsV1 docs_judgment = JudgmentSettingsV1::standard();
  JudgmentSettingsV1 code_judgment = JudgmentSettingsV1::standard();
  // Gives the two scopes different content, so that a mix-up between the branches would not go
  // unnoticed.
  code_judgment.degree.simple_threshold_millis = 600;
  const std::vector<MaterializedBranchV1> branches = {frozen_branch("docs", docs_judgment, true),
                                                      frozen_branch("code", code_judgment, false)};
  const FrozenNativeProtocolV1 frozen = frozen_for(c_v1_branch_decision_definition(branches, "docs"),
                                                   {{"docs", docs_judgment}, {"code", code_judgment}});
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(branches, "docs")), "valid");
  // The judgment is used as standard() returns it, without choosing a standard here, and is frozen
  // as "custom".
  EXPECT_EQ(frozen.scopes.at("docs").standard, "custom");

  std::vector<MaterializedBranchV1> renamed = branches;
  // This is the branch with a primary group, so its name is part of the question and a new name
  // changes the decision.
  renamed[0].name = "Documentation";
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(renamed, "docs")), frozen_differs_text);
  renamed = branches;
  renamed[1].id = "coding";
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(renamed, "docs")), frozen_differs_text);
  renamed = branches;
  renamed[1].condition = "when coding";
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(renamed, "docs")), frozen_differs_text);
  // A later branch of the same id replaces the earlier one's scope; the question then has three options
  // for two scopes.
  renamed = branches;
  renamed.push_back(frozen_branch("code", code_judgment, false));
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(renamed, "docs")), frozen_differs_text);
  // The branches are unchanged, but the definition was made with "docs" as its second argument, so
  // asking with "code" does not match.
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(branches, "code")), frozen_differs_text);
  std::vector<MaterializedBranchV1> without_judgment = branches;
  // A branch without a judgment cannot provide a scope to compare, which is reported as a
  // difference.
  without_judgment[0].judgment.reset();
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(without_judgment, "docs")), frozen_differs_text);
  std::vector<MaterializedBranchV1> failing = branches;
  // One above the limit of 1000, so this judgment could not be frozen at all; the caller still
  // gets the same error.
  failing[1].judgment->competence.floor_millis = 1001;
  EXPECT_EQ(frozen_error_text(frozen.validate_branches(failing, "docs")), frozen_differs_text);
}

// Assessment texts may not mention certain state names, and which ones depends on the selection.
// In these rows prior_context and assessment_stage are refused without a selection. With one,
// prior_context passes, while assessment_from and visible_conversation are refused.
TEST(FrozenNativeProtocol, AssessmentScopeStateNames) {
  const JudgmentSettingsV1 standard = JudgmentSettingsV1::standard();
  // States a standard before applying the change, because without a selection the texts are
  // searched only when a standard is stated. Without this line the rows that expect an error and
  // have no selection would be valid.
  const auto stated = [&](std::function<void(JudgmentSettingsV1&)> change) {
    JudgmentSettingsV1 judgment = standard;
    judgment.competence.standard = AssessmentStandardV1::custom;
    change(judgment);
    return judgment;
  };
  const std::optional<NativeProtocolSelectionV1> selected =
      NativeProtocolSelectionV1{"norvane.kestrion-c/v4", 8};
  const std::optional<NativeProtocolSelectionV1> none;
  const std::string_view prefix = "native state reference is incompatible in scope ";
  struct ScopeCase {
    std::string_view label;
    std::optional<NativeProtocolSelectionV1> selection;
    JudgmentSettingsV1 judgment;
    std::string expected;
  };
  // Contains a refused name but states no standard, and is therefore expected to pass without a
  // selection.
  JudgmentSettingsV1 unstated = standard;
  unstated.degree.simple += " prior_context";
  // A name is found by its letters anywhere in a text, so "xprior_contexts" counts as a hit, but
  // the search heeds case and lets "PRIOR_CONTEXT" pass. The error gives the path to the text,
  // made of the scope, the member and, for criteria, an index from 0.
  const std::vector<ScopeCase> cases = {
      {"no standard passes anything", none, unstated, "valid"},
      {"degree.simple", none, stated([](auto& j) { j.degree.simple += " prior_context"; }),
       std::string(prefix) + "smart_saving.degree.simple"},
      {"degree.instructions", none, stated([](auto& j) { j.degree.instructions += "assessment_stage"; }),
       std::string(prefix) + "smart_saving.degree.instructions"},
      {"degree.complex inside a word", none, stated([](auto& j) { j.degree.complex += " xprior_contexts"; }),
       std::string(prefix) + "smart_saving.degree.complex"},
      {"capitals pass", none, stated([](auto& j) { j.competence.instructions += " PRIOR_CONTEXT"; }),
       "valid"},
      {"competence.instructions", none,
       stated([](auto& j) { j.competence.instructions += " prior_context"; }),
       std::string(prefix) + "smart_saving.competence.instructions"},
      {"criteria.0", none, stated([](auto& j) { std::get<0>(j.competence.criteria) += " prior_context"; }),
       std::string(prefix) + "smart_saving.competence.criteria.0"},
      {"criteria.1", none, stated([](auto& j) { std::get<1>(j.competence.criteria) += " prior_context"; }),
       std::string(prefix) + "smart_saving.competence.criteria.1"},
      {"criteria.2", none, stated([](auto& j) { std::get<2>(j.competence.criteria) += " assessment_stage"; }),
       std::string(prefix) + "smart_saving.competence.criteria.2"},
      {"first in order reported", none, stated([](auto& j) {
         // Two texts are altered, the later one first. The expected path names degree.complex, so
         // the report follows the order of the members and not the order of the changes.
         std::get<2>(j.competence.criteria) += " prior_context";
         j.degree.complex += " prior_context";
       }),
       std::string(prefix) + "smart_saving.degree.complex"},
      {"selection lets prior_context pass", selected,
       stated([](auto& j) { j.degree.simple += " prior_context"; }), "valid"},
      {"selection without a stated standard", selected,
       [&] {
         // No standard is stated, yet the name is refused: with a selection the search runs
         // regardless of the standard.
         JudgmentSettingsV1 judgment = standard;
         judgment.degree.simple += " assessment_from";
         return judgment;
       }(),
       std::string(prefix) + "smart_saving.degree.simple"},
      {"selection refuses visible_conversation", selected,
       stated([](auto& j) { std::get<1>(j.competence.criteria) += " visible_conversation"; }),
       std::string(prefix) + "smart_saving.competence.criteria.1"},
      {"invalid selection", NativeProtocolSelectionV1{"norvane.kestrion-c/v9", 8}, standard,
       "native protocol semantic version is unsupported"},
  };
  for (const auto& scope_case : cases) {
    EXPECT_EQ(frozen_error_text(
                  validate_assessment_scope(scope_case.selection, "smart_saving", scope_case.judgment)),
              scope_case.expected)
        << scope_case.label;
  }
  // The path begins with the scope name that was passed in. Here the error's kind and scope are
  // read separately, where the table compares the display text alone.
  auto branch =
      validate_assessment_scope(none, "docs", stated([](auto& j) { j.degree.simple += "prior_context"; }));
  ASSERT_FALSE(branch);
  EXPECT_EQ(branch.error().kind(), Kind::incompatible_state_reference);
  EXPECT_EQ(branch.error().scope(), "docs.degree.simple");
}

}  // namespace
}  // namespace norvane_domain::routing
