#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "norvane/domain/json/codec.hpp"
#include "norvane/product_session/agent_discovery.hpp"
#include "norvane/product_session/codex_desktop.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

// The agent discovery, the per-context read and the Codex desktop launch target against the stand-in
// resident as a real process.
namespace norvane_product_session::codex_desktop {
namespace {

namespace codec = norvane_domain::json::codec;
using session::agents::AgentEntry;

struct Standin {
  explicit Standin(const std::string& state) {
    const auto file = directory.path() / "state.json";
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before the process is started with its path.
    std::ofstream(file) << state;
    process = std::make_unique<norvane_client_core::testing::StandinProcess>(
        std::vector<std::string>{"--state=" + file.string()});
  }
  // Each call builds a fresh client on this process's socket, so requests through it need the
  // `Standin` to be still alive.
  session::Client client() const {
    return session::Client("norvane-desktop-test",
                           norvane_client_core::LocalEndpoint{process->socket_path()});
  }
  // Declared before `process` on purpose: members are destroyed in reverse order, so the process
  // goes first and the directory holding its state file after it.
  norvane_client_core::testing::TemporaryDirectory directory;
  std::unique_ptr<norvane_client_core::testing::StandinProcess> process;
};

// The launch command's order: the service, the entries, the service again, then the target.
std::expected<LaunchTarget, std::string> launch_on(const session::Client& client, std::string context) {
  // Asks the daemon anew on every call; the comparison below needs two separate readings, not one
  // kept result.
  auto service = [&client] {
    return session::query<session::ClientServiceStatusV1>(client, "GetClientServiceStatus",
                                                          session::ClientEmptyRequestV1{});
  };
  auto before = service();
  if (!before) return std::unexpected("service unreadable");
  auto entries = read_launch_entries(client, context);
  if (!entries) {
    // The native code is optional. Without one, as when the scan itself fails, the whole error is
    // returned as compact JSON instead.
    const auto* code = entries.error().native_code();
    return std::unexpected(code ? *code : entries.error().to_compact());
  }
  auto after = service();
  if (!after) return std::unexpected("service unreadable");
  // The entries were read between the two statuses, so they count only if both describe the same
  // service. With target revisions 3 and then 4 this stops with AGENT_STATUS_UNVERIFIED before a
  // target is built.
  if (auto current = require_current_service(*before, *after); !current) {
    return std::unexpected(std::string(current.error()));
  }
  auto target = launch_target(*entries, context, true);
  if (!target) return std::unexpected(std::string(target.error()));
  return std::move(*target);
}

// The text must end with the brace that closes the outer object, because a later test cuts off
// that one character to append more keys.
const std::string configured_desktop_status =
    R"({"agent_status":{"ctx-codex":{"schema":"norvane.agent-model-settings-status/v2","context_id":"ctx-codex",)"
    R"("state":"configured","operation_id":"op-11","operation_state":"succeeded","surface_results":[],)"
    R"("model_verified":true,"current_selection":{"mode":"pi_additional","allowed_plan_ids":["plan-a"]}}}})";

TEST(StandinLaunchTarget, TheDesktopEntryYieldsTheInstanceOfTheReplyFile) {
  Standin standin(configured_desktop_status);
  auto target = launch_on(standin.client(), "ctx-codex");
  ASSERT_TRUE(target) << target.error();
  EXPECT_EQ(codec::to_compact(target->instance),
            R"({"codex_home":"/home/u/Library/Application Support/Norvane/codex-desktop/codex",)"
            R"("user_data":"/home/u/Library/Application Support/Norvane/codex-desktop/desktop",)"
            R"("source_codex_home":"/home/u/.codex","shared_skills":"/home/u/.agents/skills"})");
  EXPECT_EQ(target->operation_id, "op-11");
  // The Claude context is scanned too, but it is not a desktop installation.
  EXPECT_THAT(launch_on(standin.client(), "ctx-claude"), FailedWith("CODEX_DESKTOP_NOT_INSTALLED"));
}

TEST(StandinLaunchTarget, AServiceThatChangedBetweenTheReadsIsUnverified) {
  auto status = [](int target) {
    return R"({"data":{"schema":"norvane.client-service-status/v1","daemon_role":"standin","recovery_ready":true,)"
           R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":)" +
           std::to_string(target) + "}}}";
  };
  std::string state = configured_desktop_status;
  // Drops the outer closing brace so that a "replies" key can be added; the final "}}" appended
  // below closes "replies" and then the whole object.
  state.pop_back();
  // Two replies are queued because `launch_on` reads the service status twice.
  Standin standin(state + R"(,"replies":{"GetClientServiceStatus":[)" + status(3) + "," + status(4) + "]}}");
  EXPECT_THAT(launch_on(standin.client(), "ctx-codex"), FailedWith("AGENT_STATUS_UNVERIFIED"));
  // The same revision on both reads passes.
  Standin steady(state + R"(,"replies":{"GetClientServiceStatus":[)" + status(4) + "," + status(4) + "]}}");
  EXPECT_TRUE(launch_on(steady.client(), "ctx-codex"));
}

TEST(StandinLaunchTarget, TheScanSwitchesFailOrMoveTheContext) {
  {
    Standin standin(R"({"agent_scan":{"fail":true}})");
    auto entries = read_launch_entries(standin.client(), "ctx-codex");
    ASSERT_FALSE(entries);
    // A failed scan carries no native code, unlike the moved context below, which reports one.
    EXPECT_EQ(entries.error().native_code(), nullptr);
  }
  {
    // The scan answers for ctx-moved while ctx-codex was asked for, and the mismatch is an error
    // rather than an empty list.
    Standin standin(R"({"agent_scan":{"context_id":"ctx-moved"}})");
    const auto moved = read_launch_entries(standin.client(), "ctx-codex");
    ASSERT_FALSE(moved);
    EXPECT_EQ(*moved.error().native_code(),
              "AGENT_STATUS_UNVERIFIED");
  }
}

// Writes each entry as agent|context|error, joined by "; ", with "-" for an absent value. An entry
// with no context and a failed status reads "agent_hermes_default|-|AGENT_STATUS_UNAVAILABLE".
std::string summary(const std::vector<AgentEntry>& entries) {
  std::string text;
  for (const auto& entry : entries) {
    if (!text.empty()) text += "; ";
    text += entry.agent_id + "|" + entry.context_id.value_or("-") + "|" + entry.status_error.value_or("-");
  }
  return text;
}

TEST(StandinAgentDiscovery, TheHermesProfileIsScannedByItsDirectory) {
  // Must come before the `setenv` below: its constructor saves and clears the old values, and its
  // destructor puts them back over what the test set.
  testing::HermesEnvironment environment;
  norvane_client_core::testing::TemporaryDirectory profile;
  std::ofstream(profile.path() / "config.yaml") << "model: x\n";
  ::setenv("HERMES_HOME", profile.path().c_str(), 1);
  // The config root has to equal the profile directory, as it is what tells this entry from the
  // second one, which has the same agent id but lives in /elsewhere.
  const std::string hermes =
      R"({"agent_id":"agent_hermes_default","version":"0.9","configuration_state":"configured",)"
      R"("available_surfaces":["hermes_cli"],"context_id":"ctx-hermes","native_target":{"kind":"hermes",)"
      R"("config_root":")" +
      profile.path().string() + R"("}})";
  Standin standin(
      R"({"agents":[{"agent_id":"agent_pi_default","version":"1","configuration_state":"ready",)"
      R"("context_id":"ctx-pi"}],"agent_scan":{"agents":[)" +
      hermes +
      R"(,{"agent_id":"agent_hermes_default","version":"0.8","configuration_state":"configured",)"
      R"("context_id":"ctx-other","native_target":{"kind":"hermes","config_root":"/elsewhere"}}]}})");
  auto entries = session::agents::discover_agent_entries(standin.client(), {});
  ASSERT_TRUE(entries) << entries.error().to_compact();
  // Only ctx-hermes survives from the scan; ctx-other is left out although its agent id matches.
  EXPECT_EQ(summary(*entries), "agent_pi_default|ctx-pi|-; agent_hermes_default|ctx-hermes|-");

  // The per-context read of the Hermes context takes the full status of the resident's reply file.
  auto context =
      session::agents::read_agent_entries_for_context(standin.client(), {}, std::string("ctx-hermes"));
  ASSERT_TRUE(context) << context.error().to_compact();
  ASSERT_EQ(context->size(), 1U);
  ASSERT_TRUE(context->front().settings && context->front().settings->model());
  // The id differs from the requested ctx-hermes, which shows that the settings came from the
  // reply file and not from the scanned entry.
  EXPECT_EQ(context->front().settings->model()->context_id, "ctx-claude");
}

TEST(StandinAgentDiscovery, AFailingScanLeavesTheUnavailableHermesEntry) {
  testing::HermesEnvironment environment;
  Standin standin(R"({"agent_scan":{"fail":true}})");
  // With both variables cleared, this explicit target is what brings Hermes into the discovery.
  session::agents::AgentNativeTargetV1 target(session::agents::AgentNativeTargetV1::Hermes{"/h"});
  auto entries = session::agents::discover_agent_entries(standin.client(), {target});
  // Discovery as a whole still succeeds; the scan failure is carried in the entry's own status
  // error.
  ASSERT_TRUE(entries) << entries.error().to_compact();
  EXPECT_EQ(summary(*entries), "agent_hermes_default|-|AGENT_STATUS_UNAVAILABLE");
}

TEST(StandinAgentDiscovery, TheDefaultScanAnswersTheCompletedReplyFileByContext) {
  Standin standin("{}");
  auto claude =
      session::agents::read_agent_entries_for_context(standin.client(), {}, std::string("ctx-claude"));
  ASSERT_TRUE(claude) << claude.error().to_compact();
  ASSERT_EQ(claude->size(), 1U);
  EXPECT_EQ(claude->front().version, "2.1.0");
  EXPECT_EQ(
      claude->front().available_surfaces,
      (std::vector<session::agents::AgentModelSurfaceV2>{session::agents::AgentModelSurfaceV2::claude_cli}));
  // An unknown context is an error with a code, not a successful empty list.
  auto unknown =
      session::agents::read_agent_entries_for_context(standin.client(), {}, std::string("ctx-none"));
  ASSERT_FALSE(unknown);
  EXPECT_EQ(*unknown.error().native_code(), "AGENT_STATUS_UNAVAILABLE");
}

}  // namespace
}  // namespace norvane_product_session::codex_desktop
