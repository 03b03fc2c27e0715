/*
 * Checks how agent choices are turned into what a page shows about them: which contexts to look
 * up, one entry per choice, and whether an agent's current selection can be told at all. The tests
 * build choices and status texts through small helpers, run the function under test, and flatten
 * results to strings where a table of cases is compared. The trial tests put a fake host and a
 * scripted daemon behind the reading functions, so the host's status and the daemon's reply are
 * set in the test itself. Nothing is shared between tests.
 */
#include "norvane/product_session/agent_home.hpp"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/trial_agents.hpp"
#include "session_test_support.hpp"

// The agents of the home page and of the flow of trying a new model: the choices, the contexts the summary
// is asked for, the home entries, an agent's current selection, and the trust in the host.
namespace norvane_product_session::agent_home {
namespace {

namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
using session::NativeConnectionStatus;

// Members these cases do not look at, such as the version and the catalog, keep their defaults.
// The state is one fixed text so that a later check can see it carried into the home entry.
TrialAgentChoice choice(std::string agent_id, std::optional<std::string> context_id) {
  TrialAgentChoice made;
  made.agent_id = std::move(agent_id);
  made.context_id = std::move(context_id);
  made.configuration_state = "configured";
  return made;
}

// Sets the context id alone, which then serves as a marker telling which summary ended up on an
// entry.
AgentSettingsSummaryEntryV1 summary_entry(std::string context_id) {
  AgentSettingsSummaryEntryV1 entry;
  entry.context_id = std::move(context_id);
  return entry;
}

TEST(AgentHome, TheContextSetHoldsEachContextOnceInByteOrder) {
  // Six choices give four ids: ctx-b is named twice and counts once, and the choice without a
  // context adds nothing. Ctx-z comes first because an upper-case C (0x43) is below a lower-case c
  // (0x63).
  const std::vector<TrialAgentChoice> choices = {choice("a", "ctx-b"),        choice("b", std::nullopt),
                                                 choice("c", "ctx-b"),        choice("d", "Ctx-z"),
                                                 choice("e", "ctx-\xc3\xa9"), choice("f", "ctx-a")};
  EXPECT_EQ(home_context_ids(choices), (std::set<std::string>{"Ctx-z", "ctx-a", "ctx-b", "ctx-\xc3\xa9"}));
  const auto ids = home_context_ids(choices);
  EXPECT_EQ(*ids.rbegin(), "ctx-\xc3\xa9");  // a byte above ASCII sorts last
  EXPECT_TRUE(home_context_ids({}).empty());
}

TEST(AgentHome, EntriesFollowTheChoicesWithTheSummaryOfTheirContext) {
  // ctx-1 belongs to two choices and ctx-2 has no summary, while the summaries below hold a ctx-9
  // that no choice names. The result has to follow the choices: four entries, with the summary of
  // ctx-1 on both a and d, none on b, and no trace of ctx-9.
  const std::vector<TrialAgentChoice> choices = {choice("a", "ctx-1"), choice("b", "ctx-2"),
                                                 choice("c", std::nullopt), choice("d", "ctx-1")};
  const std::map<std::string, AgentSettingsSummaryEntryV1> summaries = {{"ctx-1", summary_entry("ctx-1")},
                                                                        {"ctx-9", summary_entry("ctx-9")}};
  const auto entries = home_entries(choices, summaries);
  ASSERT_EQ(entries.size(), 4U);
  std::vector<std::string> written;
  for (const auto& entry : entries) {
    // The last part is the id inside the attached summary, not the entry's own, so a summary put
    // on the wrong entry would show up as two different ids.
    written.push_back(entry.agent_id + ":" + entry.context_id.value_or("-") + ":" +
                      (entry.facets ? entry.facets->context_id : "no facets"));
  }
  EXPECT_EQ(written, (std::vector<std::string>{"a:ctx-1:ctx-1", "b:ctx-2:no facets", "c:-:no facets",
                                               "d:ctx-1:ctx-1"}));
  EXPECT_EQ(entries[0].configuration_state, "configured");
}

// Runs one status text through the codec and association_selection and names the outcome as text.
// A status the codec rejects gives its own "unreadable" text, so it cannot pass for an
// undetermined one. The text has to be valid JSON, because the parse result is dereferenced
// directly.
std::string selection_of(std::string_view status_text, std::string_view context_id = "ctx-1") {
  auto status = codec::from_value<AgentModelSettingsStatusV2>(*json::parse(status_text));
  if (!status) return "unreadable: " + status.error().message;
  auto selection = association_selection(std::move(*status), context_id);
  if (std::holds_alternative<NoSelection>(selection)) return "no selection";
  if (std::holds_alternative<Undetermined>(selection)) return "undetermined";
  return codec::to_compact(std::get<AgentModelSelectionV2>(selection));
}

// The selection goes in as raw JSON, and nullopt leaves the member out instead of writing null.
std::string status_json(std::string_view state, std::optional<std::string_view> selection,
                        std::string_view schema = "norvane.agent-model-settings-status/v2",
                        std::string_view context_id = "ctx-1") {
  std::string text = R"({"schema":")" + std::string(schema) + R"(","context_id":")" +
                     std::string(context_id) + R"(","state":")" + std::string(state) +
                     R"(","surface_results":[],"model_verified":false)";
  if (selection) text += R"(,"current_selection":)" + std::string(*selection);
  return text + "}";
}

TEST(AgentHome, TheAssociationIsDeterminedOnlyByASoundStatus) {
  const std::string valid = R"({"mode":"pi_additional","allowed_plan_ids":["plan-a"]})";
  // The row using this expects "undetermined" and not "unreadable", so the codec has to accept an
  // empty plan list and the refusal has to come from association_selection.
  const std::string offers_nothing = R"({"mode":"pi_additional","allowed_plan_ids":[]})";
  struct Case {
    std::string name;
    std::string status;
    std::string expected;
    // Rows with three values ask for the context their status carries; the last row asks for ctx-2
    // while its status says ctx-1.
    std::string context_id = "ctx-1";
  };
  // State and selection have to agree: a selection goes with configured, and its absence with
  // not_configured or restored. The rows for the schema's case and for another context start from
  // not_configured without a selection, which would otherwise give "no selection", so the one
  // changed value is what decides.
  const std::vector<Case> cases = {
      {"configured with a valid selection", status_json("configured", valid), valid},
      {"not configured without a selection", status_json("not_configured", std::nullopt), "no selection"},
      {"restored without a selection", status_json("restored", std::nullopt), "no selection"},
      {"drift without a selection", status_json("drift", std::nullopt), "undetermined"},
      {"configured without a selection", status_json("configured", std::nullopt), "undetermined"},
      {"pending without a selection", status_json("pending", std::nullopt), "undetermined"},
      {"restored with a selection", status_json("restored", valid), "undetermined"},
      {"drift with a selection", status_json("drift", valid), "undetermined"},
      {"configured with a selection that fails validation", status_json("configured", offers_nothing),
       "undetermined"},
      {"another schema version", status_json("configured", valid, "norvane.agent-model-settings-status/v3"),
       "undetermined"},
      {"the schema in another case",
       status_json("not_configured", std::nullopt, "Norvane.agent-model-settings-status/v2"), "undetermined"},
      {"another context", status_json("not_configured", std::nullopt), "undetermined", "ctx-2"},
  };
  for (const auto& each : cases)
    EXPECT_EQ(selection_of(each.status, each.context_id), each.expected) << each.name;
}

// ----- trial choices -----

TEST(TrialAgents, TrustedOnlyWhenTheHostReportsReadyOrNothing) {
  struct Case {
    std::optional<NativeConnectionStatus> status;
    bool trusted;
  };
  // A host that reports no status counts as trusted, unlike one that reports a state other than
  // ready.
  const std::vector<Case> cases = {{NativeConnectionStatus::ready, true},
                                   {NativeConnectionStatus::restart_required, false},
                                   {NativeConnectionStatus::recovery_required, false},
                                   {NativeConnectionStatus::not_owned, false},
                                   {std::nullopt, true}};
  for (const auto& each : cases) {
    // Each row gets a new host, and the session below shares it, so both answers come from the
    // same status.
    auto host = std::make_shared<testing::FakeHost>();
    host->status = each.status;
    EXPECT_EQ(trial_agents::trusted(*host), each.trusted);
    // The desktop snapshot answers the same.
    session::ProductSession session(testing::client_of(std::make_shared<testing::ScriptedDaemon>()), host);
    EXPECT_EQ(session.snapshot_from_read({}, session::AgentPlanCatalogViewV2{}).trusted_authority,
              each.trusted);
  }
}

TEST(TrialAgents, ChoicesAreTheDiscoveredEntriesWithoutInstanceSettingsOrError) {
  // No profile on this disk: discovery is the daemon's list alone.
  testing::HermesEnvironment environment;
  auto daemon = std::make_shared<testing::ScriptedDaemon>();
  // The first entry carries codex_desktop and a status_error, which must not reach the choice. The
  // second leaves out the surfaces, the catalog and the context to show how those are filled in.
  daemon->answer(
      "ListAgents",
      testing::data_reply(
          R"({"agents":[{"native_target":{"kind":"hermes","config_root":"/h"},"codex_access":{"plan":"pro"},)"
          R"("codex_desktop":{"codex_home":"/c","user_data":"/u","source_codex_home":"/s","shared_skills":"/k"},)"
          R"("agent_id":"agent_codex_desktop","version":"26.1","configuration_state":"configured",)"
          R"("available_surfaces":["codex_desktop"],"native_model_catalog":[{"id":"m"}],"context_id":"ctx-1",)"
          R"("status_error":"AGENT_STATUS_UNAVAILABLE"},)"
          R"({"agent_id":"agent_pi_default","version":"1","configuration_state":"absent"}]})"));
  auto choices = trial_agents::read_trial_agent_choices(testing::client_of(daemon));
  // This daemon is given no reply for ListAgents, so the read has nothing to succeed with.
  auto failed = std::make_shared<testing::ScriptedDaemon>();
  auto failure = trial_agents::read_trial_agent_choices(testing::client_of(failed));

  ASSERT_TRUE(choices);
  ASSERT_EQ(choices->size(), 2U);
  // The exact text also fixes the member order, which is the choice's own and not the reply's:
  // codex_access is second there and last here.
  EXPECT_EQ(codec::to_compact((*choices)[0]),
            R"({"agent_id":"agent_codex_desktop","context_id":"ctx-1",)"
            R"("native_target":{"kind":"hermes","config_root":"/h"},"version":"26.1",)"
            R"("configuration_state":"configured","available_surfaces":["codex_desktop"],)"
            R"("native_model_catalog":[{"id":"m"}],"codex_access":{"plan":"pro"}})");
  // Missing surfaces become an empty list and a missing context, catalog or access becomes null,
  // but a missing native_target is left out altogether.
  EXPECT_EQ(
      codec::to_compact((*choices)[1]),
      R"({"agent_id":"agent_pi_default","context_id":null,"version":"1","configuration_state":"absent",)"
      R"("available_surfaces":[],"native_model_catalog":null,"codex_access":null})");
  // One request is enough: no further status is asked for, not even for the agent that reported a
  // status_error.
  EXPECT_EQ(daemon->operations(), (std::vector<std::string>{"ListAgents"}));
  // A discovery that fails is the failure.
  EXPECT_FALSE(failure);
}

}  // namespace
}  // namespace norvane_product_session::agent_home
