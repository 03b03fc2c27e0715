/*
 * Runs confirmations through confirm() against a separate resident process and checks the result,
 * the session's pending submission and the resident's request log. StandinHub writes the scripted
 * state, starts the process, connects a session to it and supplies a page that accepts each
 * question. A test takes a confirmation from save(), builds one or has the session prepare it,
 * then passes it to run(), which gives it a client window and the hub's scope. The confirmation
 * carries the permit for the session's gate, so it has to be moved along and not copied.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "norvane/product_session/agent_checks.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

// The confirm hub's roads against the stand-in resident as a real process on a real socket.
namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;
namespace protocol = norvane_application_api::protocol;
using norvane_client_core::testing::StandinProcess;
using norvane_client_core::testing::TemporaryDirectory;

// save() sends this digest, and an operation scripted in the state has to carry the same one to be
// taken as its answer.
const std::string confirm_digest = "sha256:" + std::string(64, 'a');
// A fixed key lets a test place an operation under it in the state before the save is sent.
const std::string key(64, 'k');

// The order of the members matters, as they are destroyed from the last to the first: the page
// threads are joined first, the session goes before the process it talks to, and the directory
// with the state and the log goes last.
struct StandinHub {
  TemporaryDirectory directory;
  std::unique_ptr<StandinProcess> process;
  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();
  std::optional<session::ProductSession> session;
  // Starts at 1, which means free; the scope is built around it and around the expiry below.
  std::binary_semaphore gate{1};
  std::atomic<std::uint64_t> expiry{0};
  web_confirmation::ConfirmationBroker broker;

  explicit StandinHub(const std::string& state) {
    const auto file = directory.path() / "state.json";
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the process that reads it is started.
    std::ofstream(file) << state;
    process = std::make_unique<StandinProcess>(
        std::vector<std::string>{"--state=" + file.string(), "--request-log=" + requests().string()});
    // Has to follow the start of the process, whose socket path and pid make up the endpoint.
    session.emplace(norvane_client_core::Client("norvane-desktop-test",
                                                norvane_client_core::LocalEndpoint(process->socket_path(), process->pid())),
                    host);
  }
  std::filesystem::path requests() const { return directory.path() / "requests.log"; }
  // The logged requests of one operation.
  std::vector<std::string> requests_of(std::string_view operation) const {
    std::vector<std::string> lines;
    std::ifstream log(requests());
    for (std::string line; std::getline(log, line);) {
      // The closing quote is part of the match, so an operation whose name merely begins the same
      // way is not counted.
      if (line.contains(R"("operation_id":")" + std::string(operation) + R"(")")) lines.push_back(line);
    }
    return lines;
  }
  confirmation::SessionScope scope() { return testing::gated_scope(gate, session, expiry, {}); }
  // Confirms `pending` in a window that lives for this call. The window's handler counts the
  // question and leaves the answer to another thread.
  std::expected<NativeOutcome, failure::DesktopFailure> run(NativeConfirmation pending, ActionOperation operation) {
    // The page accepts whatever it is asked.
    context::ClientContext window("main", broker, [] { return true; }, [] { return true; },
                                  [this](const web_confirmation::WebConfirmationRequest& request)
                                      -> std::expected<void, std::string> {
                                    ++asked;
                                    // The request is captured by value because the thread may
                                    // still run after the handler has returned and its reference
                                    // is gone.
                                    on_page_thread([this, request] {
                                      (void)broker.resolve("main", request.confirmation_id, true);
                                    });
                                    return {};
                                  });
    return confirm(std::move(pending), window, scope(), 0, operation);
  }
  // Counts over the hub's whole life and not per run, so a second run that asks nothing leaves it
  // as it was.
  std::atomic<int> asked = 0;
  // Takes the session's permit, so the gate has to be free; value() throws if begin() gives none.
  std::unique_ptr<session::ModelSaveConfirmation> save() {
    session::ModelSaveConfirmation pending{.request = {},
                                           .candidate_references = {},
                                           .language = "en",
                                           .message = "Save?",
                                           .permit = session->confirmation.begin().value(),
                                           .requires_confirmation = false};
    pending.request.accept_digest =
        norvane_domain::change::CanonicalDigest::from_unchecked_text(confirm_digest);
    pending.request.expected_revisions = {2, {}};
    pending.request.idempotency_key = key;
    return std::make_unique<session::ModelSaveConfirmation>(std::move(pending));
  }
  // Each answer of the page runs on a thread of its own. Declared last, they are joined before anything they
  // use goes, however the test that asked ended.
  std::mutex pages_mutex;
  std::vector<std::jthread> pages;
  // Threads are added here and joined when the hub goes. The mutex is declared before the vector,
  // so it outlives the threads.
  void on_page_thread(std::function<void()> answer) {
    std::lock_guard lock(pages_mutex);
    pages.emplace_back(std::move(answer));
  }
};

TEST(StandinConfirm, AModelSaveIsRecordedByTheResidentAndEndsSucceeded) {
  StandinHub hub("{}");
  auto result = hub.run(hub.save(), control::ActionOperation::model_save);
  ASSERT_TRUE(result) << result.error().to_compact();
  const auto& accepted = std::get<ModelSaveAccepted>(*result);
  EXPECT_EQ(accepted.result.state, "succeeded");
  // The session keeps the submission after success and has filled in the id the resident gave it.
  EXPECT_EQ(hub.session->pending->operation_id, accepted.operation.operation_id);
  EXPECT_EQ(action_result(*result, true), ActionResult(control::ActionApplied{}));
}

TEST(StandinConfirm, AReplyWithoutAReferenceIsSettledByTheLookup) {
  // The reply says "accepted" but names no operation. The state already holds op-7 under the key
  // and digest that save() sends, so a lookup by that key can settle what the reply left open.
  StandinHub hub(R"({"replies":{"ApplyComputeSave":[{"status":"accepted"}]},)"
                 R"("operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyComputeSave",)"
                 R"("idempotency_key":")" + key + R"(","view":{"operation_id":"op-7","state":"running","sequence":2,)"
                 R"("cancellable":true,"accepted_digest":")" + confirm_digest + R"(","safe_error_code":null}}]})");
  auto result = hub.run(hub.save(), control::ActionOperation::model_save);
  ASSERT_TRUE(result) << result.error().to_compact();
  const auto& accepted = std::get<ModelSaveAccepted>(*result);
  EXPECT_EQ(accepted.operation.operation_id, "op-7");
  EXPECT_EQ(accepted.result.state, "running");
  // op-7 is still running, so the inputs of the save are kept under its key.
  EXPECT_TRUE(hub.session->pending_model_inputs.contains(key));
}

TEST(StandinConfirm, ARefusalWithoutAnOperationClearsTheSubmission) {
  StandinHub hub(R"({"replies":{"ApplyComputeSave":[{"status":"conflict","error":{"code":"REVISION_CONFLICT",)"
                 R"("category":"conflict","message_key":"k","retryable":false,"details_schema":"none"}}]}})");
  auto result = hub.run(hub.save(), control::ActionOperation::model_save);
  ASSERT_FALSE(result);
  EXPECT_TRUE(std::holds_alternative<failure::BackendFailure>(result.error()));
  // The refusal leaves nothing to look up, so the submission is dropped, in contrast to the reply
  // without a reference above.
  EXPECT_FALSE(hub.session->pending);
}

TEST(StandinConfirm, AnAgentCheckCarriesItsGrantAndIsProven) {
  StandinHub hub("{}");
  protocol::AgentCheckRequestV1 request;
  request.agent_id = "codex";
  request.scope = protocol::AgentCheckScopeV1::collaboration;
  // Has to be taken before `request` is moved into the confirmation below.
  auto digest = protocol::digest(request);
  auto pending = std::make_unique<session::AgentCheckConfirmation>(
      session::AgentCheckConfirmation{.request = std::move(request),
                                      .digest = std::move(digest),
                                      .permit = hub.session->confirmation.begin().value(),
                                      .revisions = {.target = 1, .dependencies = {}},
                                      .english = true});
  auto result = hub.run(std::move(pending), control::ActionOperation::agent_check);
  ASSERT_TRUE(result) << result.error().to_compact();
  // A collaboration check tries no models, so both counts at the end are 0.
  EXPECT_EQ(std::get<AgentCheckCompletion>(*result),
            (AgentCheckCompletion{true, "collaboration", false, "passed", 0, 0}));
  // The host saw one registration, under the name of the operation sent.
  EXPECT_EQ(hub.host->registered, std::vector<std::string>{"CheckAgentConnection"});
}

TEST(StandinConfirm, ALiveCheckAsksInThePageAndAnAuthenticationCheckDoesNot) {
  StandinHub hub("{}");
  // Two models are named, m1 and m2, which is where the two counts of 2 in the completion come
  // from.
  const agent_checks::AgentCheckInput live{
      "agent_codex_default", "en", "live",
      protocol::AgentModelCheckTargetV2{"ctx", norvane_domain::agent_vocabulary::AgentModelSurfaceV2::codex_cli,
                                        {3}, {"m1", "m2"}}};
  auto prepared = hub.session->prepare_agent_check(live);
  ASSERT_TRUE(prepared) << prepared.error().to_compact();
  auto result = hub.run(std::make_unique<session::AgentCheckConfirmation>(std::move(*prepared)),
                        control::ActionOperation::agent_check);
  ASSERT_TRUE(result) << result.error().to_compact();
  EXPECT_EQ(std::get<AgentCheckCompletion>(*result), (AgentCheckCompletion{true, "live", true, "passed", 2, 2}));
  EXPECT_EQ(hub.asked, 1);
  const auto sent = hub.requests_of("CheckAgentConnection");
  ASSERT_EQ(sent.size(), 1U);
  // The log masks the capability, so this shows that the request carried one without showing its
  // value.
  EXPECT_TRUE(sent[0].contains(R"("capability":"[redacted]")")) << sent[0];

  // With neither a mode nor a target the check comes out as "native_authentication". The first
  // confirmation was moved into its run, so the gate is free to be taken again.
  auto authentication = hub.session->prepare_agent_check({"agent_codex_desktop", "zh", std::nullopt, std::nullopt});
  ASSERT_TRUE(authentication) << authentication.error().to_compact();
  result = hub.run(std::make_unique<session::AgentCheckConfirmation>(std::move(*authentication)),
                   control::ActionOperation::agent_check);
  ASSERT_TRUE(result) << result.error().to_compact();
  EXPECT_EQ(std::get<AgentCheckCompletion>(*result),
            (AgentCheckCompletion{true, "native_authentication", false, "passed", 0, 0}));
  // Still the one question from the live check, although the log now holds two checks.
  EXPECT_EQ(hub.asked, 1);
  EXPECT_EQ(hub.requests_of("CheckAgentConnection").size(), 2U);
}

}  // namespace
}  // namespace norvane_product_session::commands
