/*
 * Runs the session and a bare client against a separate resident process whose answers come from a
 * JSON state file and start flags. Each test builds its own Standin, so no scripted reply or
 * stored operation carries over from one test to the next. The cases cover a snapshot with one
 * failing part, a lost apply answer settled by looking up its key, and a connection that closes
 * without an answer.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "norvane/product_session/session.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

// The session against the stand-in resident as a real process on a real socket.
namespace norvane_product_session::session {
namespace {

using norvane_client_core::testing::StandinProcess;
using norvane_client_core::testing::TemporaryDirectory;

const std::string standin_digest_a = "sha256:" + std::string(64, 'a');
const std::string standin_digest_b = "sha256:" + std::string(64, 'b');
const std::string key = std::string(64, 'k');

// The catalogue reply is scripted to fail while the service status is readable, and one finished
// operation is stored under key. That operation carries digest b, so a test that submits digest a
// can tell which side's digest was kept.
std::string state_json() {
  return R"({"service_status":{"schema":"norvane.client-service-status/v1","daemon_role":"resident",)"
         R"("recovery_ready":true,"mutation_available":true,"gateway":"ready","active_publication":null,)"
         R"("revisions":{"target":3}},)"
         R"("replies":{"ListAgentPlanCatalog":[{"status":"unavailable","error":{"code":"SNAPSHOT_UNAVAILABLE",)"
         R"("category":"unavailable","message_key":"k","retryable":true,"details_schema":"none"}}]},)"
         R"("operations":[{"principal_kind":"interactive_user","operation_kind":"ApplyAgentPlanChange",)"
         R"("idempotency_key":")" + key + R"(","view":{"operation_id":"op-0","state":"succeeded","sequence":4,)"
         R"("cancellable":false,"accepted_digest":")" + standin_digest_b + R"(","safe_error_code":null}}]})";
}

struct Standin {
  TemporaryDirectory directory;
  std::filesystem::path state = directory.path() / "state.json";
  std::unique_ptr<StandinProcess> process;
  // The state file has to be complete before the process starts, and the temporary stream closes
  // at the end of its statement. The process is declared after the directory, so it is destroyed
  // before the directory holding its state.
  explicit Standin(std::vector<std::string> flags = {}) {
    std::ofstream(state) << state_json();
    flags.push_back("--state=" + state.string());
    process = std::make_unique<StandinProcess>(flags);
  }
  Client client() const {
    return Client("norvane-desktop-test", norvane_client_core::LocalEndpoint{process->socket_path()});
  }
};

TEST(StandinSession, SnapshotWithAFailingCatalogue) {
  Standin standin;
  auto host = std::make_shared<testing::FakeHost>();
  host->status = NativeConnectionStatus::recovery_required;
  ProductSession session(standin.client(), host);
  auto snapshot = session.snapshot();
  ASSERT_TRUE(snapshot) << snapshot.error().to_compact();
  EXPECT_EQ(snapshot->service.revisions.target, 3u);
  EXPECT_FALSE(snapshot->trusted_authority);
  ASSERT_TRUE(snapshot->catalog_error);
  // The listing's failure is carried beside an empty plan list, so the snapshot still succeeds
  // with the revisions it read.
  EXPECT_EQ(snapshot->catalog_error->event_code(), norvane_diagnostics::error::EventErrorCode::unavailable);
  EXPECT_TRUE(snapshot->catalog.plans.empty());
}

TEST(StandinSession, LostApplyIsLookedUpByItsKey) {
  Standin standin;
  ProductSession session(standin.client(), std::make_shared<testing::FakeHost>());
  SubmittedOperation submitted;
  submitted.plan_id = "plan-a";
  submitted.operation_kind = "ApplyAgentPlanChange";
  submitted.idempotency_key = key;
  submitted.accepted_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(standin_digest_a);
  session.pending = submitted;
  // A deadline that may have reached the server leaves the apply's fate open, so the answer has to
  // come from a lookup by key.
  auto outcome = session.reconcile_apply_response(std::unexpected(
      ClientFailure{norvane_application_api::protocol::FailureCode::deadline,
                    norvane_application_api::protocol::SubmissionState::may_have_reached_server}));
  ASSERT_TRUE(outcome) << outcome.error().to_compact();
  EXPECT_EQ(outcome->state, "original_operation_restored");
  ASSERT_TRUE(outcome->operation);
  EXPECT_EQ(outcome->operation->operation_id, "op-0");
  EXPECT_EQ(session.pending->accepted_digest.text(), standin_digest_b);

  // Another key: the daemon holds nothing, which is no failure.
  session.pending->idempotency_key = std::string(64, 'z');
  // With no operation id and a sequence of 0, the submission is known by its key alone, and
  // nothing learned about op-0 can answer this lookup.
  session.pending->operation_id.reset();
  session.pending->after_sequence = 0;
  auto unknown = session.reconcile_apply_response(std::unexpected(ClientFailure{}));
  ASSERT_TRUE(unknown) << unknown.error().to_compact();
  EXPECT_EQ(unknown->state, "response_unknown");
}

TEST(StandinSession, ConnectionDroppedAfterTheRequestMayHaveReachedTheDaemon) {
  Standin standin({"--response=close"});
  auto status = query<ClientServiceStatusV1>(standin.client(), "GetClientServiceStatus", ClientEmptyRequestV1{});
  ASSERT_FALSE(status);
  EXPECT_NE(status.error().to_compact().find(R"("submission":"may_have_reached_server")"), std::string::npos)
      << status.error().to_compact();
}

}  // namespace
}  // namespace norvane_product_session::session
