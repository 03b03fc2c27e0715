// Worker-dependency selections: the clock, the store of confirmations, the paths checked on this machine
// (temporary files), and the recovery of an interrupted selection over a scripted daemon.
#include "norvane/product_session/worker_dependencies.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <limits>
#include <memory>
#include <string>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/session.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

namespace norvane_product_session::session::worker_dependencies {
namespace {

namespace codec = norvane_domain::json::codec;
namespace fs = std::filesystem;
using norvane_diagnostics::clock::ManualClock;
using norvane_diagnostics::clock::Wall;
using norvane_domain::delegation::WorkerHarnessV1;

constexpr std::uint64_t now = 1'700'000'000'000;

WorkerDependenciesSelectRequestV1 selection(std::string cli = "/usr/bin/codex") {
  return {.harness = WorkerHarnessV1::qoder_cli,
          .adapter_path = std::nullopt,
          .cli_path = std::move(cli),
          .node_path = std::nullopt,
          .expected_selection_revision = 3};
}

std::string code_of(const Checked<WorkerDependenciesSelectRequestV1>& taken) {
  return taken ? "taken " + taken->cli_path : std::string(taken.error());
}

TEST(WorkerDependencyClock, ReadsWholeMillisecondsOfTheWallClock) {
  ManualClock clock;
  clock.set_wall(Wall(std::chrono::microseconds(1'700'000'000'123'999)));
  EXPECT_EQ(now_ms(clock), 1'700'000'000'123U);
  clock.set_wall(Wall());
  EXPECT_EQ(now_ms(clock), 0U);
  clock.set_wall(Wall(std::chrono::milliseconds(-1)));
  EXPECT_EQ(now_ms(clock), std::unexpected(clock_unavailable));
}

TEST(WorkerDependencyConfirmations, AreTakenOnceAndOnlyInTime) {
  const struct {
    std::string name;
    std::uint64_t taken_at;
    std::string expected;
  } cases[] = {
      {"well before", now, "taken /usr/bin/codex"},
      {"at the expiry instant", now + 60'000, "taken /usr/bin/codex"},
      {"one millisecond late", now + 60'001, "CONFIRMATION_EXPIRED"},
  };
  for (const auto& each : cases) {
    WorkerDependencyConfirmationState state;
    auto prepared = state.prepare("main", selection(), now);
    ASSERT_TRUE(prepared) << each.name;
    EXPECT_EQ(prepared->expires_at_ms, now + 60'000);
    EXPECT_EQ(code_of(state.take("main", prepared->confirmation_id, each.taken_at)), each.expected)
        << each.name;
    // Gone either way.
    EXPECT_EQ(code_of(state.take("main", prepared->confirmation_id, now)), "CONFIRMATION_STALE") << each.name;
    EXPECT_EQ(state.size_for_testing(), 0U);
  }
}

TEST(WorkerDependencyConfirmations, AreWrittenForThePage) {
  WorkerDependencyConfirmationState state;
  auto prepared = state.prepare("main", selection(), now);
  ASSERT_TRUE(prepared);
  EXPECT_TRUE(well_formed_confirmation_id(prepared->confirmation_id));
  EXPECT_EQ(prepared->confirmation_id.size(), 95U);
  EXPECT_EQ(
      codec::to_compact(*prepared),
      R"({"schema":"norvane.worker-dependency-selection-confirmation/v1","confirmation_id":")" +
          prepared->confirmation_id +
          R"(","selection":{"harness":"qoder_cli","cli_path":"/usr/bin/codex","expected_selection_revision":3},)"
          R"("expires_at_ms":1700000060000})");
}

TEST(WorkerDependencyConfirmations, BelongToTheWindowThatPreparedThem) {
  WorkerDependencyConfirmationState state;
  auto elsewhere = state.prepare("settings", selection("/usr/bin/other"), now).value();
  auto first = state.prepare("main", selection("/usr/bin/first"), now).value();
  auto second = state.prepare("main", selection("/usr/bin/second"), now).value();
  // The second prepare of a window replaces its first; another window's stays.
  EXPECT_EQ(state.size_for_testing(), 2U);
  EXPECT_EQ(code_of(state.take("main", first.confirmation_id, now)), "CONFIRMATION_STALE");

  // Another window can neither take nor cancel it, and it stays usable by its own.
  EXPECT_EQ(code_of(state.take("main", elsewhere.confirmation_id, now)), "CONFIRMATION_STALE");
  EXPECT_EQ(state.cancel("main", elsewhere.confirmation_id), std::unexpected(confirmation_stale));
  EXPECT_EQ(code_of(state.take("settings", elsewhere.confirmation_id, now)), "taken /usr/bin/other");

  EXPECT_EQ(code_of(state.take("main", second.confirmation_id, now)), "taken /usr/bin/second");
}

TEST(WorkerDependencyConfirmations, RefuseIdsOfAnotherFormWithoutTouchingTheStore) {
  WorkerDependencyConfirmationState state;
  auto held = state.prepare("main", selection(), now).value();
  const std::string digits = held.confirmation_id.substr(confirmation_id_prefix.size());
  std::string upper = held.confirmation_id;
  upper.replace(confirmation_id_prefix.size(), 64, std::string(64, 'A'));
  const std::string ids[] = {
      upper,
      std::string(confirmation_id_prefix) + digits.substr(1),
      held.confirmation_id + "0",
      "confirmation/" + digits,
      "",
  };
  for (const auto& id : ids) {
    EXPECT_EQ(code_of(state.take("main", id, now)), "CONFIRMATION_STALE") << id;
    EXPECT_EQ(state.cancel("main", id), std::unexpected(confirmation_stale)) << id;
    EXPECT_EQ(state.size_for_testing(), 1U) << id;
  }
  // A well-formed id that is not held cancels without a failure.
  EXPECT_TRUE(state.cancel("main", std::string(confirmation_id_prefix) + std::string(64, '0')));
  EXPECT_EQ(code_of(state.take("main", held.confirmation_id, now)), "taken /usr/bin/codex");
}

TEST(WorkerDependencyConfirmations, CancelledOneByOneOrWithTheirWindow) {
  WorkerDependencyConfirmationState state;
  auto main = state.prepare("main", selection(), now).value();
  auto settings = state.prepare("settings", selection(), now).value();
  EXPECT_TRUE(state.cancel("main", main.confirmation_id));
  EXPECT_EQ(code_of(state.take("main", main.confirmation_id, now)), "CONFIRMATION_STALE");

  main = state.prepare("main", selection(), now).value();
  state.cancel_window("settings");
  EXPECT_EQ(code_of(state.take("settings", settings.confirmation_id, now)), "CONFIRMATION_STALE");
  EXPECT_EQ(code_of(state.take("main", main.confirmation_id, now)), "taken /usr/bin/codex");
}

TEST(WorkerDependencyConfirmations, RefuseAnExpiryBeyondTheClock) {
  constexpr std::uint64_t last = std::numeric_limits<std::uint64_t>::max() - 60'000;
  WorkerDependencyConfirmationState state;
  auto held = state.prepare("main", selection(), last);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->expires_at_ms, std::numeric_limits<std::uint64_t>::max());
  auto refused = state.prepare("main", selection("/usr/bin/later"), last + 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().to_compact(), R"({"source":"native","code":"CLOCK_UNAVAILABLE"})");
  // A failed prepare leaves the window's older confirmation in place.
  EXPECT_EQ(code_of(state.take("main", held->confirmation_id, last)), "taken /usr/bin/codex");
}

TEST(WorkerDependencyConfirmationInput, ReadsOneMemberStrictly) {
  const struct {
    std::string input;
    std::string expected;
  } cases[] = {
      {R"({"confirmation_id":"x"})", "x"},
      {R"(["x"])", "x"},
      {R"({"confirmation_id":"x","extra":1})", "refused"},
      {R"({"confirmation_id":"x","confirmation_id":"y"})", "refused"},
      {R"({})", "refused"},
      {R"(["x","y"])", "refused"},
      {R"("x")", "refused"},
  };
  for (const auto& each : cases) {
    auto read = codec::from_text<WorkerDependencyConfirmationInput>(each.input);
    EXPECT_EQ(read ? read->confirmation_id : "refused", each.expected) << each.input;
  }
  auto wrong = codec::from_text<WorkerDependencyConfirmationInput>("7");
  ASSERT_FALSE(wrong);
  EXPECT_NE(wrong.error().message.find("struct WorkerDependencyConfirmationInput"), std::string::npos)
      << wrong.error().message;
}

// ----- paths -----

struct Files {
  norvane_client_core::testing::TemporaryDirectory directory;

  std::string file(const std::string& name, fs::perms permissions) const {
    const fs::path path = directory.path() / name;
    std::ofstream(path) << "#!/bin/sh\n";
    fs::permissions(path, permissions);
    return path.string();
  }
  std::string executable(const std::string& name) const { return file(name, fs::perms::owner_all); }
  std::string script(const std::string& name) const {
    return file(name, fs::perms::owner_read | fs::perms::owner_write);
  }
  std::string canonical(const std::string& path) const { return fs::canonical(path).string(); }
};

std::string outcome(const Result<WorkerDependenciesSelectRequestV1>& normalised) {
  if (!normalised) return *normalised.error().native_code();
  return codec::to_compact(*normalised);
}

TEST(WorkerDependencyPaths, ResolveToTheFilesTheyName) {
  Files files;
  const std::string codex = files.executable("codex");
  fs::create_symlink(codex, files.directory.path() / "codex-link");
  const std::string dotted = (files.directory.path() / "bin" / ".." / "codex").string();
  fs::create_directory(files.directory.path() / "bin");

  for (const std::string& given : {(files.directory.path() / "codex-link").string(), dotted}) {
    auto normalised = normalize_worker_dependency_selection(selection(given));
    ASSERT_TRUE(normalised) << given << " " << outcome(normalised);
    EXPECT_EQ(normalised->cli_path, files.canonical(codex)) << given;
    EXPECT_EQ(normalised->harness, WorkerHarnessV1::qoder_cli);
    EXPECT_EQ(normalised->expected_selection_revision, 3U);
    EXPECT_FALSE(normalised->adapter_path);
    EXPECT_FALSE(normalised->node_path);
  }
}

TEST(WorkerDependencyPaths, AskExecuteBitsWhereTheFileIsRun) {
  Files files;
  const std::string adapter = files.script("adapter.js");
  const std::string cli = files.executable("codex");
  const std::string node = files.executable("node");
  const std::string plain = files.script("plain");
  const fs::path folder = files.directory.path() / "folder";
  fs::create_directory(folder);
  const std::string missing = (files.directory.path() / "missing").string();
  const std::string under_a_file = plain + "/inside";

  auto with_adapter = [&](std::string adapter_path, std::string cli_path,
                          std::optional<std::string> node_path) {
    return WorkerDependenciesSelectRequestV1{.harness = WorkerHarnessV1::codex_cli,
                                             .adapter_path = std::move(adapter_path),
                                             .cli_path = std::move(cli_path),
                                             .node_path = std::move(node_path),
                                             .expected_selection_revision = 0};
  };
  const struct {
    std::string name;
    WorkerDependenciesSelectRequestV1 request;
    std::string expected;
  } cases[] = {
      {"script adapter run by node", with_adapter(adapter, cli, node), "passes"},
      {"script adapter run alone", with_adapter(adapter, cli, std::nullopt), "WORKER_DEPENDENCIES_INVALID"},
      {"executable adapter run alone", with_adapter(cli, node, std::nullopt), "passes"},
      {"cli without execute bits", selection(plain), "WORKER_DEPENDENCIES_INVALID"},
      {"node without execute bits", with_adapter(adapter, cli, plain), "WORKER_DEPENDENCIES_INVALID"},
      {"cli a directory", selection(folder.string()), "WORKER_DEPENDENCIES_INVALID"},
      {"cli missing", selection(missing), "WORKER_DEPENDENCIES_MISSING"},
      {"cli below a file", selection(under_a_file), "WORKER_DEPENDENCIES_UNAVAILABLE"},
      {"adapter checked first", with_adapter(missing, folder.string(), node), "WORKER_DEPENDENCIES_MISSING"},
      {"relative cli", selection("codex"), "REQUEST_INVALID"},
      {"pi without node",
       WorkerDependenciesSelectRequestV1{.harness = WorkerHarnessV1::pi,
                                         .adapter_path = std::nullopt,
                                         .cli_path = cli,
                                         .node_path = std::nullopt,
                                         .expected_selection_revision = 0},
       "REQUEST_INVALID"},
  };
  for (const auto& each : cases) {
    auto normalised = normalize_worker_dependency_selection(each.request);
    EXPECT_EQ(normalised ? "passes" : outcome(normalised), each.expected) << each.name;
  }
}

TEST(WorkerDependencyPaths, WriteOnlyPathsTheDaemonTakes) {
  EXPECT_EQ(normalized_path_string("/usr/bin/codex"), "/usr/bin/codex");
  const std::string refused[] = {"relative/codex", std::string("/usr/bin/\x1f"), "/usr/bin/\xc2\x85",
                                 "/usr/bin/\xff", "/" + std::string(4096, 'a')};
  for (const auto& path : refused) {
    EXPECT_EQ(normalized_path_string(path), std::unexpected(dependencies_invalid)) << path;
  }
}

// ----- recovery -----

std::string discovered_view() {
  std::ifstream file(std::string(NORVANE_STANDIN_FIXTURES) + "/WorkerDependenciesDiscover.json");
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(WorkerDependencyRecovery, ShowsTheCurrentViewWithTheRecoveredOperation) {
  const std::string reference =
      R"("operation":{"operation_id":"op-old","state":"accepted","sequence":1,"cancellable":true},)";
  std::string invalid_view = discovered_view();
  invalid_view.replace(invalid_view.find("norvane.worker-dependencies-view/v1"), 35,
                       "norvane.worker-dependencies-view/v9");
  const struct {
    std::string name;
    testing::MachineEnvelope reply;
    std::string expected;  // the operation the answer carries, or the failure
  } cases[] = {
      {"view",
       testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded",)" + reference +
                         R"("data":)" + discovered_view() + "}"),
       R"({"operation_id":"op-7","state":"succeeded","sequence":4,"cancellable":false})"},
      {"error", testing::error_reply("INTERNAL", "internal", reference),
       R"(error {"operation_id":"op-old","state":"accepted","sequence":1,"cancellable":true})"},
      {"invalid view", testing::data_reply(invalid_view), "RESPONSE_DATA_INVALID"},
      {"no view", testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       "RESPONSE_DATA_INVALID"},
  };
  for (const auto& each : cases) {
    auto daemon = std::make_shared<testing::ScriptedDaemon>();
    daemon->answer("WorkerDependenciesDiscover", each.reply);
    ProductSession session(testing::client_of(daemon), std::make_shared<testing::FakeHost>());
    norvane_application_api::client_access::ClientOperationViewV1 view;
    view.operation_id = "op-7";
    view.state = "succeeded";
    view.sequence = 4;
    view.cancellable = false;
    WorkerDependenciesSelectRequestV1 request = selection();
    request.harness = WorkerHarnessV1::pi;
    auto recovered = session.recovered_worker_dependency_selection(request, view);
    std::string got;
    if (!recovered) {
      got = *recovered.error().native_code();
    } else {
      got = (recovered->error ? "error " : "") +
            (recovered->operation ? codec::to_compact(*recovered->operation) : "");
    }
    EXPECT_EQ(got, each.expected) << each.name;
    const auto requests = daemon->requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(codec::to_compact(requests[0].payload), R"({"harness":"pi"})");
  }
}

TEST(WorkerReplies, AreUnwrappedAsEveryOtherReply) {
  auto read = [](std::string_view text) {
    return norvane_application_api::protocol::to_typed<norvane_application_api::worker::WorkerSettingsV1>(
               testing::envelope(text))
        .value();
  };
  auto settings = data(read(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded","data":)"
                            R"({"schema":"norvane.worker-settings/v1","max_concurrent":4}})"));
  ASSERT_TRUE(settings);
  EXPECT_EQ(settings->max_concurrent, 4U);
  auto missing = data(read(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(*missing.error().native_code(), "RESPONSE_DATA_MISSING");
  auto refused =
      data(read(R"({"schema_version":{"major":2,"minor":0},"status":"conflict","error":{"code":"INTERNAL",)"
                R"("category":"internal","message_key":"k","retryable":false,"details_schema":"none"}})"));
  ASSERT_FALSE(refused);
  EXPECT_TRUE(std::holds_alternative<failure::BackendFailure>(refused.error()));
}

}  // namespace
}  // namespace norvane_product_session::session::worker_dependencies
