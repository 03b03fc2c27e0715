/*
 * Checks how one Codex desktop entry becomes a launch target, how such an entry is read from the
 * daemon, and when two reads of the service status count as the same. A valid entry is built from
 * JSON text and single members of it are swapped, so the error that comes back points at the check
 * that refused it. The reading tests put a scripted daemon behind a client and compare both the
 * result and the requests sent. What the read returns is then passed to the launch check, so the
 * two halves are also tested joined together.
 */
#include "norvane/product_session/codex_desktop.hpp"

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "session_test_support.hpp"

// The launch target of a Codex desktop instance: the entry read for the context, the checks that decide
// whether it may be launched, and the service that must not change meanwhile.
namespace norvane_product_session::codex_desktop {
namespace {

namespace json = norvane_domain::json;
namespace codec = norvane_domain::json::codec;
using session::agents::AgentEntry;
using testing::data_reply;
using testing::error_reply;
using testing::ScriptedDaemon;

// Serves twice: as the settings member of the full entry and as the daemon's reply to
// GetAgentConnectionStatus. Both ways must therefore lead to the same target, with op-9 as its
// operation id.
const std::string model_status =
    R"({"schema":"norvane.agent-model-settings-status/v2","context_id":"ctx-d","state":"configured",)"
    R"("operation_id":"op-9","operation_state":"succeeded","surface_results":[],"model_verified":true,)"
    R"("current_selection":{"mode":"pi_additional","allowed_plan_ids":["plan-a"]}})";

// Compared byte for byte with the instance written back as compact JSON, so the order of the
// members and the absence of spaces matter here.
const std::string desktop_view =
    R"({"codex_home":"/i/codex","user_data":"/i/desktop","source_codex_home":"/u/.codex","shared_skills":"/u/skills"})";

// A Codex Desktop entry the daemon configured successfully.
json::Value configured_entry() {
  // The parse result is dereferenced at once, so the joined pieces must form valid JSON after
  // every edit.
  return *json::parse(
      R"({"agent_id":"agent_codex_desktop","version":"26.1","configuration_state":"configured",)"
      R"("available_surfaces":["codex_cli","codex_desktop"],"context_id":"ctx-d","codex_desktop":)" +
      desktop_view + R"(,"settings":)" + model_status + "}");
}

// Folds three endings into one string, so that a table needs a single expected column: a refusal
// gives its bare code, a target gives its instance, a space and its operation id. The "unreadable:
// " prefix keeps an entry that the codec rejects from being taken for an expected refusal.
std::string launch_result(const json::Value& entry, bool native_ready = true,
                          std::string_view context = "ctx-d") {
  auto read = codec::from_value<AgentEntry>(entry);
  if (!read) return "unreadable: " + read.error().message;
  // The entry is passed as a list of one, which gets it past the count check tested separately
  // below.
  auto target = launch_target({*read}, context, native_ready);
  if (!target) return std::string(target.error());
  return codec::to_compact(target->instance) + " " + target->operation_id;
}

// The entry with one member of its own (or of its settings) replaced; null takes it away.
json::Value with(std::string_view name, std::string_view value, bool in_settings = false) {
  // A new entry is built on each call, so the rows cannot affect one another. The value is JSON
  // text and a string needs its own quotes: R"("drift")" stores the string drift. With null the
  // key stays and holds a JSON null, which the codec must accept for the row to reach the launch
  // check.
  json::Value entry = configured_entry();
  // Has to bind by reference, since the assignment must change the entry that is returned and not
  // a copy of its object.
  auto& object = in_settings ? entry.as_object()["settings"].as_object() : entry.as_object();
  object[name] = *json::parse(value);
  return entry;
}

TEST(LaunchTarget, IsTheConfiguredDesktopInstanceAndItsOperation) {
  struct Case {
    std::string name;
    std::function<std::string()> run;
    std::string expected;
  };
  const std::string launched = desktop_view + " op-9";
  // The rows also fix the order of the checks. The empty context comes with a connection that is
  // not ready and still gives AGENT_INPUT_INVALID, so the context is judged first. A 257-byte
  // context matches no entry either, yet it is reported as bad input and not as a missing
  // installation. An agent id, surface list, status error or context of the entry that does not
  // fit means not installed; settings, operation or instance that are absent or unsettled mean
  // unverified.
  const std::vector<Case> cases = {
      {"configured desktop", [] { return launch_result(configured_entry()); }, launched},
      {"257-byte context", [] { return launch_result(configured_entry(), true, std::string(257, 'c')); },
       "AGENT_INPUT_INVALID"},
      {"empty context", [] { return launch_result(configured_entry(), false, ""); }, "AGENT_INPUT_INVALID"},
      {"native connection not ready", [] { return launch_result(configured_entry(), false); },
       "AGENT_STATUS_UNVERIFIED"},
      {"the Codex CLI agent", [] { return launch_result(with("agent_id", R"("agent_codex_default")")); },
       "CODEX_DESKTOP_NOT_INSTALLED"},
      {"without the desktop surface",
       [] { return launch_result(with("available_surfaces", R"(["codex_cli"])")); },
       "CODEX_DESKTOP_NOT_INSTALLED"},
      {"with a status error",
       [] { return launch_result(with("status_error", R"("AGENT_STATUS_UNAVAILABLE")")); },
       "CODEX_DESKTOP_NOT_INSTALLED"},
      {"entry of another context", [] { return launch_result(with("context_id", R"("ctx-x")")); },
       "CODEX_DESKTOP_NOT_INSTALLED"},
      {"settings in drift", [] { return launch_result(with("state", R"("drift")", true)); },
       "AGENT_STATUS_UNVERIFIED"},
      {"last operation failed", [] { return launch_result(with("operation_state", R"("failed")", true)); },
       "AGENT_STATUS_UNVERIFIED"},
      {"no last operation state", [] { return launch_result(with("operation_state", "null", true)); },
       "AGENT_STATUS_UNVERIFIED"},
      {"settings of another context", [] { return launch_result(with("context_id", R"("ctx-x")", true)); },
       "AGENT_STATUS_UNVERIFIED"},
      {"no current selection", [] { return launch_result(with("current_selection", "null", true)); },
       "AGENT_STATUS_UNVERIFIED"},
      {"no settings", [] { return launch_result(with("settings", "null")); }, "AGENT_STATUS_UNVERIFIED"},
      {"collaboration-only settings",
       [] {
         // This value also says configured, succeeded and op-9, but inside its collaboration
         // member. A finished collaboration change must not stand in for the model status.
         return launch_result(with(
             "settings",
             R"({"schema":"norvane.agent-collaboration-settings-status/v2","context_id":"ctx-d","collaboration":)"
             R"({"schema":"norvane.agent-collaboration-settings-status/v2","state":"configured",)"
             R"("operation_id":"op-9","operation_state":"succeeded","restore_point_ref":null}})"));
       },
       "AGENT_STATUS_UNVERIFIED"},
      {"no desktop instance", [] { return launch_result(with("codex_desktop", "null")); },
       "AGENT_STATUS_UNVERIFIED"},
      {"no operation id", [] { return launch_result(with("operation_id", "null", true)); },
       "AGENT_STATUS_UNVERIFIED"},
  };
  for (const auto& each : cases) EXPECT_EQ(each.run(), each.expected) << each.name;

  // The count is looked at before the entry: none or two entries are unverified, whatever they hold.
  auto entry = *codec::from_value<AgentEntry>(configured_entry());
  // The context and the connection are valid in both calls, and the doubled entry would give a
  // target on its own, so only the count can be the reason for the refusal.
  EXPECT_THAT(launch_target({}, "ctx-d", true), FailedWith(agent_status_unverified));
  EXPECT_THAT(launch_target({entry, entry}, "ctx-d", true), FailedWith(agent_status_unverified));
}

class LaunchEntries : public ::testing::Test {
 protected:
  // Gives the first recorded request of that operation. The fallback text is not JSON, so a
  // request that was never sent shows up plainly in the failed comparison.
  std::string payload(std::string_view operation) {
    for (const auto& request : daemon->requests()) {
      if (request.operation_id == operation) return json::to_compact(request.payload);
    }
    return "no request";
  }
  // Tells errors with a native code from those without one. The tables below expect "passed
  // through" for error replies of the daemon, and a code where the reading itself refuses the
  // input or the data.
  std::string failure_of(const session::Result<std::vector<AgentEntry>>& read) {
    if (read) return "read";
    const auto* code = read.error().native_code();
    return code ? *code : "passed through";
  }

  // Must stay declared before the client: members are initialised in declaration order, and the
  // client is built from this pointer.
  std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();
  session::Client client = testing::client_of(daemon);
};

TEST_F(LaunchEntries, ReadsTheOneEntryOfTheContextWithItsModelStatus) {
  json::Value listed = configured_entry();
  // The scan lists the entry without settings, so op-9 can only reach the target through the
  // second reply. This shows that the status is merged into the entry.
  listed.as_object()["settings"] = nullptr;
  daemon->answer("ScanAgents", data_reply(R"({"agents":[)" + json::to_compact(listed) + "]}"));
  daemon->answer("GetAgentConnectionStatus", data_reply(model_status));
  auto entries = read_launch_entries(client, "ctx-d");
  ASSERT_TRUE(entries) << failure_of(entries);
  auto target = launch_target(*entries, "ctx-d", true);
  ASSERT_TRUE(target) << target.error();
  EXPECT_EQ(codec::to_compact(target->instance), desktop_view);
  EXPECT_EQ(target->operation_id, "op-9");
  EXPECT_EQ(payload("ScanAgents"), R"({"context_id":"ctx-d"})");
  EXPECT_EQ(payload("GetAgentConnectionStatus"),
            R"({"projection":"model","schema_version":{"major":2,"minor":0},"context_id":"ctx-d"})");
}

TEST_F(LaunchEntries, EndsOnTheInputTheScanOrTheStatus) {
  const std::string entry = json::to_compact(configured_entry());
  // The operations column holds the requests in the order they were sent and so shows where the
  // reading stopped. An empty list means that the input was refused before anything went out.
  struct Case {
    std::string name;
    std::string context;
    std::vector<std::pair<std::string, testing::MachineEnvelope>> replies;
    std::string expected;
    std::vector<std::string> operations;
  };
  // Two entries, or one of another context, end the reading after the scan: the status is
  // requested only for a single matching entry. In the "another context" row the daemon lists
  // ctx-d although ctx-x was asked for, so the answer is checked and not taken as filtered.
  const std::vector<Case> cases = {
      {"257-byte context", std::string(257, 'c'), {}, "AGENT_INPUT_INVALID", {}},
      {"failed scan",
       "ctx-d",
       {{"ScanAgents", error_reply("SNAPSHOT_UNAVAILABLE", "unavailable")}},
       "passed through",
       {"ScanAgents"}},
      {"unreadable scan",
       "ctx-d",
       {{"ScanAgents", data_reply("[]")}},
       "RESPONSE_DATA_INVALID",
       {"ScanAgents"}},
      {"two entries",
       "ctx-d",
       {{"ScanAgents", data_reply(R"({"agents":[)" + entry + "," + entry + "]}")}},
       "AGENT_STATUS_UNVERIFIED",
       {"ScanAgents"}},
      {"another context",
       "ctx-x",
       {{"ScanAgents", data_reply(R"({"agents":[)" + entry + "]}")}},
       "AGENT_STATUS_UNVERIFIED",
       {"ScanAgents"}},
      {"failed status",
       "ctx-d",
       {{"ScanAgents", data_reply(R"({"agents":[)" + entry + "]}")},
        {"GetAgentConnectionStatus", error_reply("INTERNAL", "internal")}},
       "passed through",
       {"ScanAgents", "GetAgentConnectionStatus"}},
      {"unreadable status",
       "ctx-d",
       {{"ScanAgents", data_reply(R"({"agents":[)" + entry + "]}")},
        {"GetAgentConnectionStatus", data_reply(R"({"schema":"x"})")}},
       "RESPONSE_DATA_INVALID",
       {"ScanAgents", "GetAgentConnectionStatus"}},
  };
  for (const auto& each : cases) {
    // A new daemon for each row keeps the recorded operations of one row out of the next.
    auto scripted = std::make_shared<ScriptedDaemon>();
    for (const auto& [operation, reply] : each.replies) scripted->answer(operation, reply);
    auto read = read_launch_entries(testing::client_of(scripted), each.context);
    daemon = scripted;
    EXPECT_EQ(failure_of(read), each.expected) << each.name;
    EXPECT_EQ(scripted->operations(), each.operations) << each.name;
  }
}

TEST(RequireCurrentService, OnlyTheSameOpenStateOnBothReadsPasses) {
  // Replaces whole top-level members of a valid status. A nested object is not merged, which is
  // why a row that changes only the target revision has to repeat the dependencies.
  auto status = [](std::string_view changes) {
    json::Value value = *json::parse(
        R"({"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
        R"("mutation_available":true,"gateway":"ready","active_publication":{"revision":4,"digest":"sha256:)" +
        std::string(64, 'a') + R"("},"revisions":{"target":7,"dependencies":{"plans":2}}})");
    const json::Value replaced = *json::parse(changes);
    for (const auto& [name, member] : replaced.as_object()) value.as_object()[name] = member;
    auto read = codec::from_value<session::ClientServiceStatusV1>(value);
    // A fatal assertion cannot be used in a lambda that returns a value, so the check is non-fatal
    // and a default status lets the test go on.
    EXPECT_TRUE(read) << changes;
    return read.value_or(session::ClientServiceStatusV1{});
  };
  struct Case {
    std::string name;
    std::string before;
    std::string after;
    bool passes;
  };
  // Equality alone is not enough: recovery_ready is false on both reads of one row, and that row
  // is refused although nothing changed. Publication and revisions must match, and two absent
  // publications count as a match. The gateway and the role may differ.
  const std::vector<Case> cases = {
      {"unchanged", "{}", "{}", true},
      {"only the gateway and role changed", "{}", R"({"gateway":"unavailable","daemon_role":"other"})", true},
      {"a new target revision", "{}", R"({"revisions":{"target":8,"dependencies":{"plans":2}}})", false},
      {"a new dependency revision", "{}", R"({"revisions":{"target":7,"dependencies":{"plans":3}}})", false},
      {"another publication digest", "{}",
       R"({"active_publication":{"revision":4,"digest":"sha256:)" + std::string(64, 'b') + R"("}})", false},
      {"publication gone", "{}", R"({"active_publication":null})", false},
      {"no publication on either read", R"({"active_publication":null})", R"({"active_publication":null})",
       true},
      {"not ready for recovery before", R"({"recovery_ready":false})", R"({"recovery_ready":false})", false},
      {"closed for changes after", "{}", R"({"mutation_available":false})", false},
  };
  for (const auto& each : cases) {
    auto checked = require_current_service(status(each.before), status(each.after));
    EXPECT_EQ(checked.has_value(), each.passes) << each.name;
    if (!checked) {
      // Every refusal carries the same code, whichever condition failed.
      EXPECT_EQ(checked.error(), agent_status_unverified) << each.name;
    }
  }
}

}  // namespace
}  // namespace norvane_product_session::codex_desktop
