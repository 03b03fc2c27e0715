/*
 * Checks how a plan body is sealed and how a stored plan is read back into a sealed one.
 * sealed_body fills an unsealed body from the shared test plan, and the CompiledPlanSeal tests
 * pass it through validate_body and seal_current to compare which versions and digests each
 * accepts. The StoredPlan tests start from the stored form instead: they read it from JSON, or
 * change its members and call build, and compare the outcome. Where several members are broken at
 * once, the row pins which check answers first. Results are compared as text, with ok for success.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/routing/materialized_plan.hpp"
#include "norvane/domain/routing/stored_plan.hpp"
#include "norvane/domain/testing/records.hpp"
#include "norvane/domain/testing/stored_plan.hpp"

namespace norvane_domain::routing {
namespace {

using Body = CompiledAgentPlanBodyV1;
// These texts are compared whole, so a change of wording in the library has to be repeated here.
// They live at namespace scope, which keeps the c_str pointers in the table below valid.
const std::string sealed_schema_text = "compiled AgentPlan schema is unsupported";
const std::string sealed_compiler_text = "compiled AgentPlan compiler revision is unsupported";
const std::string sealed_identity_text = "compiled AgentPlan identity or revision is invalid";
const std::string sealed_mismatch_text =
    "compiled AgentPlan materialized route digest does not match executable semantics";
const std::string sealed_ordering_text =
    "compiled AgentPlan ordering facts do not justify the materialized order";

template <class T>
std::string sealed_outcome(const std::expected<T, CompiledPlanError>& result) {
  return result ? "ok" : result.error().display();
}

// What reading a plan version's "compiled" member gives: "ok" or the read failure's text.
std::string sealed_read(const std::string& text) {
  auto compiled = json::codec::from_value<CompiledAgentPlanV1>(testing::parsed(text));
  return compiled ? "ok" : compiled.error().message;
}

// A fixture that cannot be opened gives an empty string rather than an error, so the caller checks
// for empty before parsing.
std::string sealed_fixture_text() {
  std::ifstream file(std::string(NORVANE_DOMAIN_FIXTURES) + "/stored_plan_classified.json");
  std::stringstream text;
  text << file.rdbuf();
  std::string content = text.str();
  while (!content.empty() && (content.back() == '\n' || content.back() == ' ')) content.pop_back();
  return content;
}

// Everything but the schema, the compiler revision and the kind of digest comes from one stored
// plan, so a row can mix versions freely. The digest is taken last because both digest functions
// work on body.materialized, and the dereference relies on the test plan having a route digest of
// either kind.
Body sealed_body(std::string_view schema, std::string_view compiler, bool legacy_digest) {
  Body body;
  const auto stored = testing::stored_classified_plan(1);
  body.schema = std::string(schema);
  body.compiler_revision = std::string(compiler);
  body.identity = stored.identity;
  body.agent_plan_revision = stored.revision;
  body.materialized = testing::materialized_plan_of(stored);
  body.materialized_route_digest =
      legacy_digest ? *body.materialized.legacy_route_digest() : *body.materialized.route_digest();
  return body;
}

// validate_body takes the first and the current version, each with its own kind of digest: legacy
// for v1, stable for v3. seal_current takes only the current one and looks at the schema first,
// which is why the first schema with the current compiler fails on the compiler in validate_body
// but on the schema in seal_current.
TEST(CompiledPlanSeal, BodyVersionsAndTheirDigests) {
  const struct {
    const char* name;
    std::string_view schema;
    std::string_view compiler;
    bool legacy_digest;
    const char* validated;
    const char* sealed;
  } rows[] = {
      {"current", compiled_plan_schema_v3, plan_compiler_revision_v3, false, "ok", "ok"},
      {"first version, legacy digest", compiled_plan_schema_v1, plan_compiler_revision_v1, true, "ok",
       sealed_schema_text.c_str()},
      {"current schema, first compiler", compiled_plan_schema_v3, plan_compiler_revision_v1, false,
       sealed_compiler_text.c_str(), sealed_compiler_text.c_str()},
      {"first schema, current compiler", compiled_plan_schema_v1, plan_compiler_revision_v3, true,
       sealed_compiler_text.c_str(), sealed_schema_text.c_str()},
      {"schema in other letter case", "norvane.compiled-agent-plan/V3", plan_compiler_revision_v3, false,
       sealed_schema_text.c_str(), sealed_schema_text.c_str()},
      {"schema with a trailing blank", "norvane.compiled-agent-plan/v3 ", plan_compiler_revision_v3, false,
       sealed_schema_text.c_str(), sealed_schema_text.c_str()},
      {"current body, legacy digest", compiled_plan_schema_v3, plan_compiler_revision_v3, true,
       sealed_mismatch_text.c_str(), sealed_mismatch_text.c_str()},
      {"first version, stable digest", compiled_plan_schema_v1, plan_compiler_revision_v1, false,
       sealed_mismatch_text.c_str(), sealed_schema_text.c_str()},
  };
  for (const auto& row : rows) {
    const Body body = sealed_body(row.schema, row.compiler, row.legacy_digest);
    EXPECT_EQ(sealed_outcome(validate_body(body)), row.validated) << row.name;
    EXPECT_EQ(sealed_outcome(CompiledAgentPlanV1::seal_current(body)), row.sealed) << row.name;
  }
}

// Each identity row breaks the identity or the revision. The alias row also sets the inventory
// revision to 0, and the identity text must still win, so the identity is checked before the
// materialized plan.
TEST(CompiledPlanSeal, IdentityBeforeThePlanAndTheDigestOfTheWholeBody) {
  const Body body = sealed_body(compiled_plan_schema_v3, plan_compiler_revision_v3, false);
  const std::vector<std::pair<const char*, std::function<void(Body&)>>> identity_rows = {
      {"revision 0", [](Body& b) { b.agent_plan_revision = 0; }},
      {"an alias with a capital, the plan broken too",
       [](Body& b) {
         b.identity.model_alias = agent_plan::ModelAlias::from_unchecked_text("Coder");
         b.materialized.fact_refs.inventory_revision = 0;
       }},
      {"a display name with an outer blank",
       [](Body& b) {
         b.identity.display_name = agent_plan::AgentPlanDisplayName::from_unchecked_text("Coder ");
       }},
  };
  for (const auto& [name, change] : identity_rows) {
    Body changed = body;
    change(changed);
    EXPECT_EQ(sealed_outcome(CompiledAgentPlanV1::seal_current(changed)), sealed_identity_text) << name;
  }

  const auto sealed = CompiledAgentPlanV1::seal_current(body);
  ASSERT_TRUE(sealed);
  // The seal's digest is the canonical digest of the whole body as a JSON value: the same body
  // gives the same digest again, and a new display name alone gives another.
  EXPECT_EQ(sealed->digest(), change::CanonicalDigest::of(json::codec::to_value(body)));
  EXPECT_EQ(CompiledAgentPlanV1::seal_current(body)->digest(), sealed->digest());
  // The route digest is kept as it was, yet the renamed body must still seal: the name counts for
  // the seal's digest but not for the route digest.
  Body renamed = body;
  renamed.identity.display_name = agent_plan::AgentPlanDisplayName::from_unchecked_text("Coder two");
  EXPECT_NE(CompiledAgentPlanV1::seal_current(renamed)->digest(), sealed->digest());
  // Copies share the one read-only body.
  const CompiledAgentPlanV1 copy = *sealed;
  EXPECT_EQ(&copy.body(), &sealed->body());
}

// Reading a compiled plan from its stored form also builds it, so besides errors about the shape
// of the JSON a row can get a build error, such as the schema or the identity text.
TEST(StoredPlan, ReadingTheSevenMembers) {
  const auto stored = testing::stored_classified_plan(1);
  const std::string text = json::codec::to_compact(stored);
  const json::Value value = testing::parsed(text);
  const auto& object = value.as_object();
  const auto member = [&](const char* name) { return json::to_compact(object.at(name)); };
  // The array form holds the values without their names, so their order is fixed: schema,
  // identity, revision, fact_refs, request, limits, groups.
  const std::string array = "[" + member("schema") + "," + member("identity") + "," + member("revision") +
                            "," + member("fact_refs") + "," + member("request") + "," + member("limits") +
                            "," + member("groups") + "]";
  // Cuts the array before groups. That is the last place where a list directly follows a comma,
  // because a list that is an object's member follows a colon. The six elements left need their
  // closing bracket again.
  const std::string six = array.substr(0, array.rfind(",[")) + "]";

  const auto array_plan = json::codec::from_value<CompiledAgentPlanV1>(testing::parsed(array));
  ASSERT_TRUE(array_plan) << array_plan.error().message;
  EXPECT_EQ(array_plan->digest(), stored.build()->digest());

  const auto without = [&](const char* name) {
    json::Value copy = value;
    copy.as_object().erase(name);
    return json::to_compact(copy);
  };
  const auto replaced = [&](const char* name, json::Value replacement) {
    json::Value copy = value;
    copy.as_object()[name] = std::move(replacement);
    return json::to_compact(copy);
  };
  const std::string eighth = text.substr(0, text.size() - 1) + R"(,"seal":"x"})";
  const struct {
    std::string input;
    std::string expected;
  } rows[] = {
      {text, "ok"},
      {eighth,
       "unknown field `seal`, expected one of `schema`, `identity`, `revision`, `fact_refs`, `request`, "
       "`limits`, `groups`"},
      {without("groups"), "missing field `groups`"},
      {replaced("groups", nullptr), "invalid type: null, expected a sequence"},
      {six, "invalid length 6, expected struct StoredPlanV1 with 7 elements"},
      {array.substr(0, array.size() - 1) + ",1]", "invalid length 8, expected fewer elements in array"},
      {"1", "invalid type: integer `1`, expected struct StoredPlanV1"},
      {replaced("schema", json::Value("norvane.stored-plan/v2")), sealed_schema_text},
      {replaced("schema", json::Value("norvane.stored-plan/V1")), sealed_schema_text},
      {replaced("revision", json::Value(0)), sealed_identity_text},
  };
  for (const auto& row : rows) EXPECT_EQ(sealed_read(row.input), row.expected) << row.input;
}

// The rows fix the order of checks in build: the schema, then the candidates, then the ordering
// facts, then the identity and revision, then the materialized plan. A row that breaks two things
// expects the text of the earlier check.
TEST(StoredPlan, BuildReportsTheFirstFailureInItsOrder) {
  using StoredChange = std::function<void(StoredPlanV1&)>;
  const struct {
    const char* name;
    StoredChange change;
    std::string expected;
  } rows[] = {
      {"schema before all else",
       [](StoredPlanV1& p) {
         p.schema = "norvane.stored-plan/v3";
         p.groups[0].candidates[0].protocols[0].responses_dialect = gateway_execution::ResponsesDialectV1{};
       },
       sealed_schema_text},
      {"a candidate that cannot be built, before the ordering",
       [](StoredPlanV1& p) {
         p.groups[0].ordering_evidence = QualityFirst{};
         // This candidate sits in the second group while the ordering of the first is broken, so
         // its error can only come first if the candidates of both groups are built before the
         // ordering is judged.
         p.groups[1].candidates[0].protocols[0].connector.upstream_protocol =
             compute::registry::UpstreamProtocol::messages;
         p.groups[1].candidates[0].protocols[0].responses_dialect = gateway_execution::ResponsesDialectV1{};
       },
       "compiled AgentPlan candidate is not closed"},
      {"ordering before the identity",
       [](StoredPlanV1& p) {
         p.groups[1].ordering_evidence = QualityFirst{};
         p.identity.agent_plan_id = agent_plan::AgentPlanId::from_unchecked_text("");
       },
       sealed_ordering_text},
      {"a pinned rating",
       [](StoredPlanV1& p) {
         p.groups[0].pinned_ratings["economy-1"] = {"cfg", 40, 1};
       },
       sealed_ordering_text},
      {"identity before the plan",
       [](StoredPlanV1& p) {
         p.revision = 0;
         p.fact_refs.inventory_revision = 0;
       },
       sealed_identity_text},
      {"the first failing group decides",
       [](StoredPlanV1& p) {
         // The second group gets a duplicate candidate, but the zero binding revision in the first
         // group is what must be reported.
         p.groups[0].candidates[0].binding_revision = 0;
         p.groups[1].candidates.push_back(p.groups[1].candidates[0]);
       },
       "compiled AgentPlan candidate is not closed"},
      {"no group", [](StoredPlanV1& p) { p.groups.clear(); },
       "compiled AgentPlan request groups are not closed"},
  };
  for (const auto& row : rows) {
    auto stored = testing::stored_classified_plan(1);
    row.change(stored);
    EXPECT_EQ(sealed_outcome(stored.build()), row.expected) << row.name;
  }

  // A successful build puts the compiled schema and the current compiler revision in place of the
  // stored schema, takes over the plan revision and uses the stable route digest, not the legacy
  // one.
  const auto stored = testing::stored_classified_plan(2);
  const auto built = stored.build();
  ASSERT_TRUE(built) << built.error().display();
  EXPECT_EQ(built->body().schema, "norvane.compiled-agent-plan/v3");
  EXPECT_EQ(built->body().compiler_revision, "agent-plan-compiler/v3");
  EXPECT_EQ(built->body().agent_plan_revision, 3u);
  EXPECT_EQ(built->body().materialized_route_digest, *built->body().materialized.route_digest());
  EXPECT_EQ(built->digest(), change::CanonicalDigest::of(json::codec::to_value(built->body())));
  // The rebuild seals as the general seal does.
  EXPECT_EQ(CompiledAgentPlanV1::seal_current(built->body())->digest(), built->digest());
}

// The stored plan of tests/fixtures/stored_plan_classified.json. Its stable route digest is pinned here and
// made apart from these writers by tests/fixtures/stored_plan_route.py, from the fixture's text alone.
TEST(StoredPlan, FixtureStableRouteDigest) {
  const std::string fixture = sealed_fixture_text();
  ASSERT_FALSE(fixture.empty());
  auto stored = json::codec::from_value<StoredPlanV1>(testing::parsed(fixture));
  ASSERT_TRUE(stored) << stored.error().message;
  // Ties the fixture to the plan made in code: a change to either has to be made in the other, and
  // one that reaches the route also moves the digest below.
  EXPECT_EQ(*stored, testing::stored_classified_plan(1));
  const auto built = stored->build();
  ASSERT_TRUE(built) << built.error().display();
  EXPECT_EQ(built->body().materialized_route_digest.text(),
            "sha256:f62ee4a027a6006583a2f1584eb8aa76dc82d232d07885d0886b93b58bb918be");
}

}  // namespace
}  // namespace norvane_domain::routing
