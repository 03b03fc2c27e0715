// The stand-in on the demo's own state, which follows what it is asked to change: each change it answers as
// done is what a later read shows, and what it cannot follow it refuses.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "norvane/application_api/command_io/protocol_records.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/value.hpp"
#include "norvane/domain/json/write.hpp"
#include "standin_process.hpp"

namespace norvane_client_core {
namespace {

namespace json = norvane_domain::json;
namespace command_io = norvane_application_api::command_io;

class DemoFollowing : public ::testing::Test {
 protected:
  DemoFollowing()
      : standin_({"--state=" + std::string(NORVANE_STANDIN_FIXTURES) + "/../demo-state.json"}),
        client_("norvane-desktop", LocalEndpoint(standin_.socket_path(), standin_.pid())) {}

  // The envelope answering `operation` with `payload` (JSON text), as the page gets it.
  json::Value call(std::string_view operation, std::string_view payload) {
    const auto parsed = json::parse(payload);
    EXPECT_TRUE(parsed) << payload;
    const std::string label = std::string(operation.substr(0, 24)) + std::to_string(++calls_);
    auto reply = query<json::Value, json::Value>(client_, testing::request_id(label), operation,
                                                 parsed ? *parsed : json::Value());
    EXPECT_TRUE(reply) << operation;
    if (!reply) return nullptr;
    auto envelope = json::parse(command_io::result_body(*reply));
    return envelope ? *envelope : json::Value();
  }

  // The value at `path` ("a/b/0/c") in the data of the answer to `operation`, written compactly.
  std::string read(std::string_view operation, std::string_view payload, std::string_view path) {
    json::Value envelope = call(operation, payload);
    const json::Value* at = envelope.is_object() ? envelope.get_object().if_contains("data") : nullptr;
    for (std::size_t start = 0; at != nullptr && start <= path.size() && !path.empty();) {
      const std::size_t end = std::min(path.find('/', start), path.size());
      const std::string name(path.substr(start, end - start));
      if (at->is_array()) {
        const std::size_t index = std::stoul(name);
        at = index < at->get_array().size() ? &at->get_array()[index] : nullptr;
      } else {
        at = at->is_object() ? at->get_object().if_contains(name) : nullptr;
      }
      start = end + 1;
    }
    return at != nullptr ? json::to_compact(*at) : std::string("absent");
  }

  // The error code of the answer, or "none".
  std::string error_of(std::string_view operation, std::string_view payload) {
    json::Value envelope = call(operation, payload);
    const json::Value* error = envelope.is_object() ? envelope.get_object().if_contains("error") : nullptr;
    const json::Value* code = error != nullptr && error->is_object() ? error->get_object().if_contains("code") : nullptr;
    return code != nullptr ? json::to_compact(*code) : std::string("none");
  }

  std::string status_of(std::string_view context, std::string_view path) {
    return read("GetAgentConnectionStatus", R"({"context_id":")" + std::string(context) + R"("})", path);
  }

  static std::string agent_change(std::string_view context, std::string_view facets) {
    return R"({"idempotency_key":"k-)" + std::string(context) + R"(","accept_digest":"sha256:)" +
           std::string(64, 'a') + R"(","spec":{"schema_version":{"major":2,"minor":0},"context_id":")" +
           std::string(context) + R"(","access_token":{"intent":"keep"},)" + std::string(facets) + "}}";
  }

  testing::StandinProcess standin_;
  Client client_;
  int calls_ = 0;
};

TEST_F(DemoFollowing, AnAgentsCollaborationAndSkillChangesShowInItsStatus) {
  EXPECT_EQ(call("ApplyAgentConnectionChange",
                 agent_change("ctx-claude", R"("model":{"intent":"keep"},)"
                                            R"("collaboration":{"intent":"configure","settings":{"trigger_mode":"explicit"}},)"
                                            R"("management_skill":{"intent":"configure","settings":{}})"))
                .as_object()
                .at("status"),
            "accepted");
  EXPECT_EQ(status_of("ctx-claude", "collaboration/current_selection/trigger_mode"), "\"explicit\"");
  EXPECT_EQ(status_of("ctx-claude", "management_skill/state"), "\"configured\"");
  // The model was kept; so is its restore point. The skill can be taken back to not being installed.
  EXPECT_EQ(status_of("ctx-claude", "current_selection/preset_mappings/opus/plan_id"), "\"plan-main\"");
  EXPECT_EQ(status_of("ctx-claude", "restore_point_ref"), "\"rp-22\"");
  const std::string skill_point = status_of("ctx-claude", "management_skill/restore_point_ref");
  ASSERT_NE(skill_point, "null");
  EXPECT_EQ(error_of("ApplyAgentConnectionRestore",
                     agent_change("ctx-claude", R"("model":{"intent":"keep"},"collaboration":{"intent":"keep"},)"
                                                R"("management_skill":{"intent":"restore","restore_point_ref":)" +
                                                    skill_point + "}")),
            "none");
  EXPECT_EQ(status_of("ctx-claude", "management_skill/state"), "\"not_configured\"");
  EXPECT_EQ(status_of("ctx-claude", "management_skill/restore_point_ref"), "null");
}

// The restore points the demo's agents show take them back, once: the restore point is gone afterwards. The
// model gets its earlier settings again; the collaboration is handed back to the agent's own settings, with
// no task routed through Norvane, whatever the point held.
TEST_F(DemoFollowing, TheDemosOwnRestorePointsRestore) {
  struct Case {
    std::string_view facet;
    std::string_view point;
    std::string_view read;
    std::string_view before;
    std::string_view after;
    std::string_view state;
    std::string_view state_after;
  };
  const Case cases[] = {
      {"model", "rp-20", "current_selection/default_selection/plan_id", "\"plan-main\"", "\"plan-saver\"", "state",
       "\"configured\""},
      {"collaboration", "rp-30", "collaboration/current_selection/trigger_mode", "\"delegate_by_default\"", "absent",
       "collaboration/state", "\"restored\""},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.facet);
    const std::string other = each.facet == "model" ? "collaboration" : "model";
    const std::string restore = agent_change(
        "ctx-codex-cli", R"(")" + other + R"(":{"intent":"keep"},")" + std::string(each.facet) +
                             R"(":{"intent":"restore","restore_point_ref":")" + std::string(each.point) + R"("})");
    EXPECT_EQ(status_of("ctx-codex-cli", each.read), each.before);
    EXPECT_EQ(error_of("PreviewAgentConnectionRestore", restore), "none");
    EXPECT_EQ(error_of("ApplyAgentConnectionRestore", restore), "none");
    EXPECT_EQ(status_of("ctx-codex-cli", each.read), each.after);
    EXPECT_EQ(status_of("ctx-codex-cli", each.state), each.state_after);
    const std::string ref = each.facet == "model" ? "restore_point_ref" : "collaboration/restore_point_ref";
    EXPECT_EQ(status_of("ctx-codex-cli", ref), "null");
    EXPECT_EQ(error_of("ApplyAgentConnectionRestore", restore), "\"RESOURCE_NOT_FOUND\"");
  }
}

// Home's summary of an agent reads the status its card shows: a collaboration handed back reads as a restore
// on record there too, and a skill never installed as nothing on record.
TEST_F(DemoFollowing, HomesSummaryReadsTheAgentsStatus) {
  const std::string asked = R"({"context_ids":["ctx-codex-cli"]})";
  EXPECT_EQ(read("GetAgentSettingsSummary", asked, "entries/0/collaboration/action"), "\"configure\"");
  EXPECT_EQ(read("GetAgentSettingsSummary", asked, "entries/0/management_skill/state"), "\"absent\"");
  EXPECT_EQ(error_of("ApplyAgentConnectionRestore",
                     agent_change("ctx-codex-cli", R"("model":{"intent":"keep"},)"
                                                   R"("collaboration":{"intent":"restore","restore_point_ref":"rp-30"})")),
            "none");
  EXPECT_EQ(read("GetAgentSettingsSummary", asked, "entries/0/collaboration/state"), "\"recorded\"");
  EXPECT_EQ(read("GetAgentSettingsSummary", asked, "entries/0/collaboration/action"), "\"restore\"");
  EXPECT_EQ(read("GetAgentSettingsSummary", asked, "entries/0/model/action"), "\"configure\"");
}

// A decision service's test tells of the service tested: the configuration and credential state it lists,
// and the host its address names, whichever service it is.
TEST_F(DemoFollowing, ADecisionServicesTestIsOfTheServiceTested) {
  const std::string services = "ListDecisionServicesV3";
  for (const auto& [index, host] : {std::pair{"0", "api.alpha.example:443"}, {"1", "judge.example:443"}}) {
    SCOPED_TRACE(host);
    const std::string id = read(services, "{}", std::string("services/") + index + "/service/id");
    const std::string test = R"({"id":)" + id + R"(,"revision":1,"expected_configuration_digest":null})";
    EXPECT_EQ(read("TestDecisionServiceV3", test, "check/tested_configuration_digest"),
              read(services, "{}", std::string("services/") + index + "/configuration_digest"));
    EXPECT_EQ(read("TestDecisionServiceV3", test, "check/tested_credential_state_revision"),
              read(services, "{}", std::string("services/") + index + "/credential_state_revision"));
    EXPECT_EQ(read("TestDecisionServiceV3", test, "network/route/destination"), "\"" + std::string(host) + "\"");
  }
}

// A source turned on is ready wherever it is told of: among the decision services' sources, and its model
// among what the plan editor offers. A budget saved for a key is listed with the source's budgets.
TEST_F(DemoFollowing, ASourceTurnedOnAndABudgetSavedShowEverywhere) {
  EXPECT_EQ(read("ListDecisionConnectionSourcesV1", "{}", "sources/1/state"), "\"disabled\"");
  EXPECT_EQ(read("GetPlanEditorOptions", "{}", "unavailable_candidates/1/reason"), "\"source_not_ready\"");
  const std::string save = R"({"idempotency_key":"k-on","accept_digest":"sha256:)" + std::string(64, 'c') +
                           R"(","spec":{"desired_state":{"schema":"norvane.compute-management-change/v2",)"
                           R"("subject":{"kind":"saved_source","source_id":"src-local"},"edit":{"action":"keep"},)"
                           R"("intent":"save_ready"}}})";
  EXPECT_EQ(error_of("ApplyComputeSave", save), "none");
  EXPECT_EQ(read("ListComputeV3", "{}", "sources/2/state"), "\"ready\"");
  EXPECT_EQ(read("ListDecisionConnectionSourcesV1", "{}", "sources/1/state"), "\"ready\"");
  EXPECT_EQ(read("GetPlanEditorOptions", "{}", "candidates/2/binding_id"), "\"binding-9\"");
  EXPECT_EQ(read("GetPlanEditorOptions", "{}", "unavailable_candidate_count"), "1");

  const std::string budget =
      R"({"idempotency_key":"k-budget","accept_digest":"sha256:)" + std::string(64, 'd') +
      R"(","spec":{"desired_state":{"schema":"norvane.compute-management-change/v6","change":{)"
      R"("schema":"norvane.compute-management-change/v2","subject":{"kind":"saved_source","source_id":"src-alpha"},)"
      R"("edit":{"action":"keep"}},"key_budget_edits":[{"key":{"kind":"saved","key_id":"key-2"},"assignment":)"
      R"({"intent":"configure","budget_id":null,"expected_revision":0,"display_name":"Night","policy":)"
      R"({"currency":"USD","amount_micros":2000000,"renewal":null},"initial_remaining_micros":null}}]}}})";
  EXPECT_EQ(error_of("ApplyComputeSave", budget), "none");
  const std::string budgets = R"({"source_id":"src-alpha","cursor":null})";
  EXPECT_EQ(read("GetComputeKeyBudgets", budgets, "bindings/key-2"), "\"budget-demo-3\"");
  EXPECT_EQ(read("GetComputeKeyBudgets", budgets, "budgets/2/definition/display_name"), "\"Night\"");
  EXPECT_EQ(read("GetComputeKeyBudgets", budgets, "budgets/0/key_count"), "1");
}

TEST_F(DemoFollowing, ASourcesKeysTakeTheOrderSaved) {
  EXPECT_EQ(read("ListComputeV3", "{}", "sources/0/keys/0/key_id"), "\"key-1\"");
  EXPECT_EQ(error_of("ApplyComputeSave",
                     R"({"idempotency_key":"k-order","accept_digest":"sha256:)" + std::string(64, 'b') +
                         R"(","spec":{"desired_state":{"schema":"norvane.compute-management-change/v2",)"
                         R"("subject":{"kind":"saved_source","source_id":"src-alpha"},"edit":{"action":"keep"},)"
                         R"("key_edits":[{"action":"set_order","key_ids":["key-2","key-1"]}]}}})"),
            "none");
  EXPECT_EQ(read("ListComputeV3", "{}", "sources/0/keys/0/key_id"), "\"key-2\"");
  EXPECT_EQ(read("ListComputeV3", "{}", "sources/0/keys/0/ordinal"), "0");
  EXPECT_EQ(read("ListComputeV3", "{}", "sources/0/keys/1/key_id"), "\"key-1\"");
}

// The requests about a run name only the run: each answers from the task that lists it.
TEST_F(DemoFollowing, ARunIsReadCancelledAndContinuedAsListed) {
  EXPECT_EQ(read("WorkerWait", R"({"run_id":"run-7b","wait_timeout_secs":1})", "run/state"), "\"running\"");
  EXPECT_EQ(read("WorkerRead", R"({"run_id":"run-7b"})", "run_state"), "\"running\"");
  EXPECT_EQ(read("WorkerResult", R"({"run_id":"run-7b"})", "text"), "\"\"");
  // A running task cannot be continued; once cancelled it can, with a new run listed as its latest.
  const std::string resume = R"({"schema":"norvane.worker-continue-request/v1","task_id":"task-7",)"
                             R"("expected_latest_run_id":"run-7b","permission_policy":"approve_reads",)"
                             R"("run_timeout_secs":600,"input":{"text":"Go on"},"submission_key":"s-1"})";
  EXPECT_EQ(error_of("WorkerContinue", resume), "\"REVISION_CONFLICT\"");
  EXPECT_EQ(read("WorkerCancel", R"({"run_id":"run-7b","idempotency_key":"c-1","reason":""})", "run/state"),
            "\"cancelled\"");
  EXPECT_EQ(read("WorkerStatus", R"({"task_id":"task-7"})", "task/run/state"), "\"cancelled\"");
  EXPECT_EQ(read("WorkerWait", R"({"run_id":"run-7b","wait_timeout_secs":1})", "run/state"), "\"cancelled\"");
  EXPECT_EQ(read("WorkerContinue", resume, "run_id"), "\"run-7c\"");
  EXPECT_EQ(read("WorkerList", "{}", "tasks/0/latest_run_id"), "\"run-7c\"");
  EXPECT_EQ(read("WorkerStatus", R"({"run_id":"run-7c"})", "task/run/continued_from"), "\"run-7b\"");
  EXPECT_EQ(read("WorkerStatus", R"({"run_id":"run-7c"})", "task/run/state"), "\"accepted\"");
}

TEST_F(DemoFollowing, AFeedRefreshedAndProgramsChosenStay) {
  EXPECT_EQ(read("GetModelFeedStatus", "{}", "selected/generation"), "3");
  EXPECT_EQ(read("RefreshModelFeed", "{}", "selected/generation"), "4");
  EXPECT_EQ(read("GetModelFeedStatus", "{}", "selected/generation"), "4");

  const std::string choice = R"({"harness":"opencode","cli_path":"/usr/bin/opencode","expected_selection_revision":)";
  EXPECT_EQ(error_of("SelectWorkerDependencies", choice + "0}"), "none");
  EXPECT_EQ(read("WorkerDependenciesDiscover", "{}", "selected/2"),
            R"({"harness":"opencode","cli_path":"/usr/bin/opencode"})");
  EXPECT_EQ(read("WorkerDependenciesDiscover", "{}", "selection_revisions/2/revision"), "1");
  // A choice made on what was discovered before is refused.
  EXPECT_EQ(error_of("SelectWorkerDependencies", choice + "0}"), "\"REVISION_CONFLICT\"");
}

// The desktop takes a sign-in's callback only into an input of the sign-in kind it hands over, so the
// demo's pending sign-in offers one of that kind and the sign-in can be finished from the page.
TEST_F(DemoFollowing, ASignInStartedOffersACallbackInputTheDesktopTakes) {
  const std::string started =
      read("ManageSubscriptionLogin", R"({"action":"start","provider":"codex"})", "sessions/0/callback_input_candidate");
  EXPECT_TRUE(started.starts_with(R"({"candidate_ref":"candidate/subscription-login/)")) << started;
}

}  // namespace
}  // namespace norvane_client_core
