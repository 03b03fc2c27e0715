#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>

#include "norvane/domain/agent_plan/identifiers.hpp"
#include "norvane/domain/agent_plan/identity.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/workspace/workspace_id.hpp"

namespace norvane_domain::agent_plan {
namespace {

namespace codec = json::codec;
using workspace::WorkspaceId;

std::string repeat(std::string_view part, std::size_t times) {
  std::string text;
  for (std::size_t i = 0; i < times; ++i) text.append(part);
  return text;
}

struct Case {
  std::string text;
  bool valid;
};

TEST(PlanIdentifier, Rule) {
  const Case cases[] = {
      {repeat("a", 256), true},
      {repeat("a", 257), false},
      {"", false},
      {"team/plans/coding", true},
      {".hidden", true},
      {"trailing.", true},
      {"a..b", false},
      {"/leading", false},
      {"trailing/", false},
      {"a//b", false},
      {"with space", false},
      {"caf\xC3\xA9", false},
      {"a-b_c.d/E9", true},
      {"a:b", false},
  };
  for (const auto& [text, valid] : cases) {
    EXPECT_EQ(valid_identifier(text), valid) << text;
    auto parsed = AgentPlanId::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (parsed) { EXPECT_EQ(parsed->text(), text); }
    if (!parsed) { EXPECT_EQ(failure_kind(parsed.error()), 0); }
  }
}

TEST(WorkspaceIdentifier, Rule) {
  EXPECT_EQ(WorkspaceId().text(), "personal/default");
  const Case cases[] = {
      {"personal/default", true},
      {repeat("w", 128), true},
      {repeat("w", 129), false},
      {"", false},
      {"a..b", true},
      {"/personal", false},
      {"personal/", false},
      {"personal//default", false},
      {"personal default", false},
      {"Team_1/x-y.z", true},
  };
  for (const auto& [text, valid] : cases) {
    auto parsed = WorkspaceId::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (parsed) { EXPECT_EQ(parsed->text(), text); }
  }
}

TEST(ModelAliasRule, GeneratedAndPlainForms) {
  const Case cases[] = {
      {"norvane/0123456789abcdef", true},
      {"norvane/0123456789abcdeg", false},
      {"norvane/0123456789ABCDEF", false},
      {"norvane/0123456789abcde", false},
      {"norvane/0123456789abcdef0", false},
      {repeat("a", 64), true},
      {repeat("a", 65), false},
      {"", false},
      {"gpt-4.1-mini", true},
      {"_name", false},
      {"name_", true},
      {"-name", false},
      {".name", false},
      {"9lives", true},
      {"Name", false},
      {"team/name", false},
  };
  for (const auto& [text, valid] : cases) {
    auto parsed = ModelAlias::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (!parsed) { EXPECT_EQ(failure_kind(parsed.error()), 1); }
  }
}

TEST(DisplayNameRule, CountsCharactersAndRefusesWhiteSpaceAtTheEndsAndControls) {
  const std::string three_byte = "\xE8\xAA\x9E";  // U+8A9E
  const Case cases[] = {
      {repeat(three_byte, 128), true},
      {repeat(three_byte, 129), false},
      {repeat("n", 128), true},
      {repeat("n", 129), false},
      {"", false},
      {"two words", true},
      {"trailing ", false},
      {"\xC2\xA0leading no-break space", false},
      {"ideographic\xE3\x80\x80", false},
      {"line\n", false},
      {"tab\tinside", false},
      {"next\xC2\x85line", false},
      {"del\x7F", false},
      {"no-break\xC2\xA0inside", true},
      {"invalid \xC3", false},
      {"surrogate \xED\xA0\x80", false},
      {"overlong \xC0\xAF", false},
      {"docs at https://example.com", false},
  };
  for (const auto& [text, valid] : cases) {
    auto parsed = AgentPlanDisplayName::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (!parsed) { EXPECT_EQ(failure_kind(parsed.error()), 3); }
  }
}

TEST(PurposeRule, AllowsTheEmptyTextAndFiveHundredTwelveCharacters) {
  const Case cases[] = {
      {"", true},
      {repeat("\xC3\xA9", 512), true},
      {repeat("p", 513), false},
      {" leading", false},
      {"Reviews pull requests", true},
  };
  for (const auto& [text, valid] : cases) {
    auto parsed = AgentPlanPurpose::parse(text);
    EXPECT_EQ(parsed.has_value(), valid) << text;
    if (!parsed) { EXPECT_EQ(failure_kind(parsed.error()), 2); }
  }
}

TEST(SensitiveScreen, MarkersAndKeyTokens) {
  const std::string twenty = "abcdefghij0123456789";
  const Case cases[] = {
      {"see http://example.com", true},
      {"ftp://host", true},
      {"API-KEY=value", true},
      {"Api_Key=value", true},
      {"credential_value=x", true},
      {"AUTHORIZATION: BEARER abc", true},
      {"Authorization: Bearer", false},  // the marker includes the space after the scheme
      {"-----BEGIN PRIVATE KEY-----", true},
      {"-----BEGIN RSA PRIVATE KEY-----", true},
      {"-----BEGIN PUBLIC KEY-----", false},
      {"sk-" + twenty, true},
      {"sk-" + twenty.substr(1), false},
      {"SK-" + twenty, true},
      {"key:sk-" + twenty, true},
      {"key=sk-" + twenty + "=tail", true},
      {"a\xE3\x80\x80sk-" + twenty, true},
      {"xsk-" + twenty, false},
      {"sk-" + twenty + ".x", false},
      // Keys with "-" or "_" after the prefix are today's common form.
      {"sk-proj-" + twenty, true},
      {"sk-" + twenty.substr(0, 10) + "_" + twenty.substr(10), true},
      {"sk-abc-def_ghi-jkl_mnop", true},
      {"sk-abc-def_ghi-jkl_mno", false},
      {"plain words only", false},
  };
  for (const auto& [text, sensitive] : cases) {
    EXPECT_EQ(looks_like_sensitive_material(text), sensitive) << text;
    EXPECT_EQ(AgentPlanPurpose::parse(text).has_value(), !sensitive) << text;
  }
}

AgentPlanIdentityV1 identity(std::string id, std::string alias, std::string name, std::string purpose) {
  return AgentPlanIdentityV1{AgentPlanId::from_unchecked_text(id), ModelAlias::from_unchecked_text(alias),
                             AgentPlanDisplayName::from_unchecked_text(name),
                             AgentPlanPurpose::from_unchecked_text(purpose)};
}

TEST(PlanIdentity, ValidateReportsTheFirstFailingMember) {
  struct Row {
    AgentPlanIdentityV1 identity;
    std::optional<int> kind;
  };
  const Row rows[] = {
      {identity("coding", "coding-fast", "Coding", ""), std::nullopt},
      {identity("a..b", "Bad", "Coding", ""), 0},
      {identity("coding", "Bad", "", " "), 1},
      {identity("coding", "coding", "Coding", " bad"), 2},
      {identity("coding", "coding", "", " bad"), 3},
  };
  for (const auto& row : rows) {
    auto outcome = row.identity.validate();
    if (!row.kind) {
      EXPECT_TRUE(outcome) << codec::to_compact(row.identity);
      continue;
    }
    ASSERT_FALSE(outcome) << codec::to_compact(row.identity);
    EXPECT_EQ(failure_kind(outcome.error()), *row.kind) << codec::to_compact(row.identity);
  }
}

std::string read_back(std::string_view text) {
  auto value = json::parse(text);
  EXPECT_TRUE(value) << text;
  auto read = codec::from_value<AgentPlanIdentityV1>(*value);
  if (!read) return "error: " + read.error().message;
  return codec::to_compact(*read);
}

TEST(PlanIdentity, Json) {
  const std::pair<std::string_view, std::string_view> rows[] = {
      {R"({"purpose":"","display_name":"Coding","model_alias":"m","agent_plan_id":"a..b"})",
       R"({"agent_plan_id":"a..b","model_alias":"m","display_name":"Coding","purpose":""})"},
      {R"(["p","m","n",""])", R"({"agent_plan_id":"p","model_alias":"m","display_name":"n","purpose":""})"},
      {R"(["p","m","n"])", "error: invalid length 3, expected struct AgentPlanIdentityV1 with 4 elements"},
      {R"(["p","m","n","",1])", "error: invalid length 5, expected fewer elements in array"},
      {R"({"agent_plan_id":"p","model_alias":"m","display_name":"n","purpose":"","owner":"x"})",
       "error: unknown field `owner`, expected one of `agent_plan_id`, `model_alias`, `display_name`, `purpose`"},
      {R"({"agent_plan_id":"p","model_alias":"m","display_name":"n"})", "error: missing field `purpose`"},
      {R"({"agent_plan_id":7,"model_alias":"m","display_name":"n","purpose":""})",
       "error: invalid type: integer `7`, expected a string"},
      {R"({"agent_plan_id":null,"model_alias":"m","display_name":"n","purpose":""})",
       "error: invalid type: null, expected a string"},
      {"\"p\"", "error: invalid type: string \"p\", expected struct AgentPlanIdentityV1"},
  };
  for (const auto& [input, expected] : rows) EXPECT_EQ(read_back(input), expected) << input;

  auto unchecked = codec::from_value<AgentPlanIdentityV1>(
      *json::parse(R"({"agent_plan_id":"a..b","model_alias":"m","display_name":"n","purpose":""})"));
  ASSERT_TRUE(unchecked);
  ASSERT_FALSE(unchecked->validate());
  EXPECT_EQ(failure_kind(unchecked->validate().error()), 0);

  auto repeated = codec::from_text<AgentPlanIdentityV1>(
      R"({"agent_plan_id":"p","model_alias":"m","model_alias":"m","display_name":"n","purpose":""})");
  ASSERT_FALSE(repeated);
  EXPECT_EQ(repeated.error().message, "duplicate field `model_alias`");
}

TEST(PlanIdentifiers, OrderByBytes) {
  std::set<AgentPlanId> ids{AgentPlanId::from_unchecked_text("b"), AgentPlanId::from_unchecked_text("B"),
                            AgentPlanId::from_unchecked_text("\xC3\xA9"), AgentPlanId::from_unchecked_text("a")};
  EXPECT_EQ(codec::to_compact(ids), "[\"B\",\"a\",\"b\",\"\xC3\xA9\"]");
  auto workspace = codec::from_value<WorkspaceId>(json::Value("//not checked//"));
  ASSERT_TRUE(workspace);
  EXPECT_EQ(workspace->text(), "//not checked//");
  EXPECT_EQ(codec::to_compact(std::optional<WorkspaceId>()), "null");
}

}  // namespace
}  // namespace norvane_domain::agent_plan
