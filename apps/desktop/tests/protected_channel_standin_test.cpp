// The protected channel against the real stand-in daemon: each test spawns "norvaned" as the desktop does and
// talks to it over descriptors 4 and 5, with the stand-in's answers chosen by its environment.

#include <gtest/gtest.h>
#include <norvane/testing/expected.hpp>
#include <stdlib.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>

#include "desktop_test_support.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/desktop/bootstrap/authority.hpp"
#include "norvane/desktop/bootstrap/resident_start.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/platform/random_id.hpp"
#include "norvane/product_session/decision_services.hpp"

namespace {

namespace fs = std::filesystem;
namespace protocol = norvane_application_api::protocol;
using namespace norvane_desktop::bootstrap;
using namespace std::chrono_literals;
using norvane_desktop::native_diagnostics::NativeDiagnostics;
using norvane_desktop::testing::TemporaryDirectory;
using norvane_diagnostics::event::protected_channel::ProtectedExchangeError;

using norvane_desktop::testing::standin;
// Kept above the digest because namespace-scope objects in one source file are initialized in the
// order they are written: with the two swapped, the digest would be taken of a value not yet
// built.
const norvane_domain::json::Value check_payload =
    norvane_domain::json::Object{{"scope", "native_authentication"}};
// A grant is registered for the payload its request carries.
const auto digest = norvane_domain::change::CanonicalDigest::of(check_payload);
const norvane_domain::change::RevisionSetV1 revisions{.target = 3, .dependencies = {}};
const ComputeCandidateRefV2 candidate{.candidate_ref = "candidate/one", .candidate_revision = 4};

// Builds a request that carries a grant whatever the capability text is, even an empty one; a test
// that wants none has to reset the field afterwards. With the default payload the request matches
// a grant registered for `digest`.
protocol::LocalControlWireRequestV2 check_request(std::string_view operation, std::string_view capability,
                                                  norvane_domain::json::Value payload = check_payload) {
  protocol::LocalControlWireRequestV2 request;
  // A fresh id for each request, so that several requests sent over one connection in a test stay
  // distinct.
  request.request_id = norvane_platform::random_id().value();
  request.operation_id = std::string(operation);
  request.payload = std::move(payload);
  request.protected_grant =
      protocol::ProtectedClientGrantV2{.principal_kind = protocol::PrincipalKind::desktop,
                                       .capability = SecretText(capability)};
  return request;
}

constexpr std::chrono::nanoseconds answered_wait = 10s;
// Used only where a step is meant to outlast the wait, so the test reaches its timeout quickly
// instead of sitting through the full ten seconds.
constexpr std::chrono::nanoseconds stalled_wait = 300ms;

// Gives each test its own home and data directories and a way to spawn a daemon in them. The
// observer installed by open() points back at the fixture, so a Resident must not outlive it; the
// tests keep theirs as locals, which end first.
class ProtectedChannelStandinTest : public ::testing::Test {
 protected:
  // Runs after the members are constructed, so `environment` already exists when HOME is changed.
  // The spawned daemon inherits this value, which keeps what it writes under home inside the
  // temporary directory.
  void SetUp() override { ::setenv("HOME", home.path().c_str(), 1); }

  // A spawned stand-in whose channel answers with `steps`, one per frame. Our waits are long next to a busy
  // machine's prompt answer; a test whose step stalls shortens the acknowledgement's wait.
  Resident open(const std::string& steps = "", std::chrono::nanoseconds acknowledgement = answered_wait) {
    // The steps need to be in the environment only while the child is spawned. They are removed
    // right after, so a second open() without steps in the same test does not inherit the first
    // one's script.
    if (!steps.empty()) ::setenv("NORVANE_STANDIN_CHANNEL", steps.c_str(), 1);
    auto resident = open_resident(data.path() / "ai.norvane.desktop", standin, cancel, NativeDiagnostics{}, std::nullopt);
    ::unsetenv("NORVANE_STANDIN_CHANNEL");
    // EXPECT and a throw instead of ASSERT, because ASSERT returns from a void function and this
    // one returns a value. The streamed error() is evaluated only when the check fails, so it is
    // not read from a successful result.
    EXPECT_TRUE(resident) << resident.error();
    // The tests dereference `owned` without checking it, so a resident that did not spawn its own
    // daemon ends the test here; GoogleTest reports the exception as a failure.
    if (!resident || !resident->owned) throw std::runtime_error("no spawned stand-in");
    // Set once the resident is open, so the shortened wait applies to the exchanges a test makes
    // and not to the start itself.
    resident->owned->timing.acknowledgement = acknowledgement;
    resident->owned->timing.upgrade_reply = 10s;
    resident->owned->timing.upgrade_exit = 10s;
    // Captures the fixture and not the resident, so the observer stays valid when the resident is
    // moved out below. Exchanges made during the start come before it and are not recorded.
    resident->owned->exchange_observer_for_testing = [this](const ProtectedExchange& event) { events.push_back(event); };
    return std::move(*resident);
  }

  norvane_desktop::testing::ScopedEnvironment environment{
      {"HOME", "XDG_STATE_HOME", "XDG_DATA_HOME", "XDG_RUNTIME_DIR", "NORVANE_STANDIN_START",
       "NORVANE_STANDIN_SHUTDOWN", "NORVANE_STANDIN_CHANNEL", "NORVANE_STANDIN_JOURNAL"}};
  TemporaryDirectory home;
  TemporaryDirectory data;
  // Stays false throughout, so no test cancels a start.
  std::shared_ptr<std::atomic<bool>> cancel = std::make_shared<std::atomic<bool>>(false);
  // Grows across every open() in one test; a test that counts the events of each resident has to
  // clear it between them.
  std::vector<ProtectedExchange> events;
};

TEST_F(ProtectedChannelStandinTest, AnAcknowledgedGrantAdmitsItsOwnOperationAndNoOther) {
  Resident resident = open();
  auto capability = resident.register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_TRUE(capability) << capability.error();
  // The same length as the made-up capability below, so that one is refused for being unknown and
  // not for its size.
  EXPECT_EQ(capability->view().size(), 64u);
  EXPECT_TRUE(resident.owned->authority_available);
  EXPECT_FALSE(resident.owned->pending_ack);

  // Uses the default payload, whose digest is the one just registered.
  auto admitted = resident.control->call_wire(check_request("CheckAgentConnection", capability->view()));
  ASSERT_TRUE(admitted);
  EXPECT_FALSE(admitted->error);
  EXPECT_EQ(admitted->status, protocol::MachineStatus::succeeded);

  // A capability the daemon never registered, and a registered one carried by another operation.
  for (auto request : {check_request("CheckAgentConnection", std::string(64, 'a')),
                       check_request("ApplyComputeSave", capability->view())}) {
    auto refused = resident.control->call_wire(std::move(request));
    // A refusal is still a complete reply: the call itself succeeds and the denial sits in the
    // reply's error. A broken connection would fail here instead.
    ASSERT_TRUE(refused);
    ASSERT_TRUE(refused->error);
    EXPECT_EQ(refused->error->code, protocol::ErrorCode::capability_denied);
  }
}

// A grant admits one payload of the operations its kind pairs with: the deletion's operations are sent under
// names of their own, and the subscription check's grant carries the digest its payload accepts.
TEST_F(ProtectedChannelStandinTest, AGrantAdmitsThePayloadItWasRegisteredFor) {
  namespace json = norvane_domain::json;
  const json::Value preview = json::Object{{"spec", json::Object{{"workspace_id", "personal/default"},
                                                                 {"session_id", "sess-1"},
                                                                 {"data_class", "content_only"},
                                                                 {"delete_rollups", false}}}};
  // Differs from `preview` in the session id alone, which is enough to give another digest.
  const json::Value other_preview = json::Object{{"spec", json::Object{{"workspace_id", "personal/default"},
                                                                       {"session_id", "sess-2"},
                                                                       {"data_class", "content_only"},
                                                                       {"delete_rollups", false}}}};
  // Not the hash of any payload here. The subscription check row registers this text as it stands,
  // while the row after it registers the real hash of `check` and is refused.
  const auto accepted = "sha256:" + std::string(64, 'e');
  const json::Value check =
      json::Object{{"idempotency_key", std::string(64, 'c')}, {"accept_digest", accepted}};
  const json::Value search =
      json::parse(R"({"schema":"norvane.observation.query/v2","intent":{"view":"search","query":)"
                  R"({"from_ms":0,"to_ms":0,"keyword":"k","limit":1}}})")
          .value();
  const json::Value sessions =
      json::parse(R"({"schema":"norvane.observation.query/v2","intent":{"view":"status","query":{}}})").value();
  const json::Value network_check =
      json::parse(R"({"request":{"source_id":"s","expected_source_revision":1,"edit_revision":1,"check_id":"c"},)"
                  R"("network_edit":null})")
          .value();
  using norvane_domain::change::CanonicalDigest;
  // `kind` and `registered` are what the grant is registered with, `operation` and `payload` are
  // what is then sent. Most refused rows change one of these against an admitted row, so a wrong
  // admission points at the rule that broke.
  const struct {
    std::string name;
    std::string kind;
    CanonicalDigest registered;
    std::string operation;
    json::Value payload;
    bool admitted;
  } cases[] = {
      {"deletion preview", "PreviewSessionDeletionV2", CanonicalDigest::of(preview), "PreviewSessionDeletion",
       preview, true},
      {"preview of another digest", "PreviewSessionDeletionV2", CanonicalDigest::of(other_preview),
       "PreviewSessionDeletion", preview, false},
      {"preview under the apply's kind", "ApplySessionDeletionV2", CanonicalDigest::of(preview),
       "PreviewSessionDeletion", preview, false},
      {"preview under its own name", "PreviewSessionDeletion", CanonicalDigest::of(preview),
       "PreviewSessionDeletion", preview, false},
      {"subscription check", "ApplySubscriptionCheck", CanonicalDigest::from_unchecked_text(accepted),
       "ApplySubscriptionCheck", check, true},
      {"subscription check of another digest", "ApplySubscriptionCheck", CanonicalDigest::of(check),
       "ApplySubscriptionCheck", check, false},
      // An observation read only under the kind its view registers, though its operation serves others.
      {"search", "SearchSessionContentV2", CanonicalDigest::of(search), "ListSessions", search, true},
      {"search under the session list's kind", "ListSessionsV2", CanonicalDigest::of(search), "ListSessions",
       search, false},
      {"search of another digest", "SearchSessionContentV2", CanonicalDigest::of(sessions), "ListSessions",
       search, false},
      {"session list", "ListSessionsV2", CanonicalDigest::of(sessions), "ListSessions", sessions, true},
      {"session list sent as a session read", "ListSessionsV2", CanonicalDigest::of(sessions), "GetSession",
       sessions, false},
      {"network check", "CheckSavedModelConnectionV2", CanonicalDigest::of(network_check),
       "CheckSavedModelConnectionV2", network_check, true},
      {"network check of another digest", "CheckSavedModelConnectionV2", CanonicalDigest::of(sessions),
       "CheckSavedModelConnectionV2", network_check, false},
      {"network check under another check's kind", "CheckNativeModelConnectionV2", CanonicalDigest::of(network_check),
       "CheckSavedModelConnectionV2", network_check, false},
  };
  // One daemon serves all the rows; each registers a capability of its own, so no row depends on
  // the grant of another.
  Resident resident = open();
  for (const auto& each : cases) {
    auto capability = resident.register_operation(each.registered, revisions, each.kind);
    // Registration has to succeed for the refused rows too: a kind or digest that does not fit
    // shows only when the request arrives.
    ASSERT_TRUE(capability) << each.name << ": " << capability.error();
    auto reply = resident.control->call_wire(check_request(each.operation, capability->view(), each.payload));
    ASSERT_TRUE(reply) << each.name;
    // Only capability_denied counts as a refusal. A request that gets past the grant and then
    // fails for another reason is still admitted, since the table is about admission and not about
    // the operation's result.
    const bool denied = reply->error && reply->error->code == protocol::ErrorCode::capability_denied;
    EXPECT_EQ(!denied, each.admitted) << each.name;
  }
  // An observation read and a network check that carry no grant at all.
  for (const auto& [operation, payload] : {std::pair{"ListSessions", &sessions},
                                          std::pair{"CheckSavedModelConnectionV2", &network_check},
                                          std::pair{"CheckNativeModelConnectionV2", &network_check}}) {
    auto bare = check_request(operation, "", *payload);
    // Removes the grant altogether; the empty capability given above is never sent.
    bare.protected_grant.reset();
    auto reply = resident.control->call_wire(bare);
    ASSERT_TRUE(reply) << operation;
    ASSERT_TRUE(reply->error) << operation;
    EXPECT_EQ(reply->error->code, protocol::ErrorCode::capability_denied) << operation;
  }
}

TEST_F(ProtectedChannelStandinTest, AProtectedInputIsRegisteredThenReleased) {
  Resident resident = open();
  ASSERT_TRUE(resident.register_model_input_once(candidate, SecretText("not-a-real-key")));
  // The set holds the candidate's reference alone, without its revision.
  EXPECT_EQ(resident.owned->registered_inputs, std::set<std::string>{"candidate/one"});
  ASSERT_TRUE(resident.release_model_input(candidate));
  EXPECT_TRUE(resident.owned->registered_inputs.empty());
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::ready);
  // One event for each exchange, in the order they were made. The size is asserted because the
  // lines below index into the vector.
  ASSERT_EQ(events.size(), 2u);
  EXPECT_EQ(events[0].kind, ProtectedExchangeKind::input_register);
  EXPECT_EQ(events[1].kind, ProtectedExchangeKind::input_release);
  for (const auto& event : events) EXPECT_FALSE(event.error);
}

// Every way the daemon can answer badly, and what the desktop makes of it.
TEST_F(ProtectedChannelStandinTest, EachMisbehavingAnswerHasItsOutcome) {
  // `outcome` is the code the caller receives and `grant` chooses the exchange: a grant when true,
  // a model input when false.
  struct Case {
    std::string step;
    bool grant;
    std::string outcome;
    ProtectedExchangeError logged;  // what only the exchange event sees
    bool authority_kept;
  };
  // The same "refuse" step has two meanings. For a grant it is a busy daemon and the authority
  // stays usable; for an input it counts as a mismatch and the authority is lost. No other row
  // keeps the authority.
  const Case cases[] = {
      {"refuse", true, "TRUSTED_AUTHORITY_BUSY", ProtectedExchangeError::busy, true},
      {"refuse", false, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"mismatch", true, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::mismatch, false},
      {"oversized", true, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::oversized, false},
      {"close", false, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::closed, false},
      {"delay:4000", true, "TRUSTED_AUTHORITY_UNAVAILABLE", ProtectedExchangeError::timeout, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.step + (c.grant ? " grant" : " input"));
    // The fixture's events outlive each round, so without this the second row would already find
    // two events where one is expected.
    events.clear();
    // A new daemon for each row, because most rows leave the authority unusable. Only the delay
    // step gets the 300 ms wait; the others answer at once and keep the long one, so a slow
    // machine is not mistaken for a timeout.
    Resident resident = open(c.step, c.step.starts_with("delay") ? stalled_wait : answered_wait);
    // Stays empty when the exchange succeeds, so an unexpected success shows up as a failed
    // comparison below.
    std::optional<std::string> failure;
    if (c.grant) {
      auto grant = resident.register_operation(digest, revisions, "CheckAgentConnection");
      if (!grant) failure = grant.error();
    } else {
      auto input = resident.register_model_input_once(candidate, SecretText("not-a-real-key"));
      if (!input) failure = input.error();
    }
    EXPECT_EQ(failure, c.outcome);
    EXPECT_EQ(resident.owned->authority_available, c.authority_kept);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].error, std::optional(c.logged));
    // In every row the request went out whole and the failure came while reading the answer.
    EXPECT_EQ(events[0].phase, ProtectedExchangePhase::acknowledgement_read);
  }
}

// Whether any file under `root` holds `bytes`.
bool any_file_holds(const fs::path& root, std::string_view bytes) {
  // Walks subdirectories too; whatever is not a regular file, such as a directory or a socket, is
  // skipped before it would be read.
  for (const auto& entry : fs::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    if (norvane_desktop::testing::read_file(entry.path()).contains(bytes)) return true;
  }
  return false;
}

// A decision-service secret bound through the desktop's own authority: the stand-in's journal shows the
// protected input by its reference and the SHA-256 of the value it received, its release, and a grant by its
// kind and digest, but neither the secret nor the grant's capability, and no file anywhere holds them.
TEST_F(ProtectedChannelStandinTest, TheJournalNotesFramesByReferenceAndDigestOnly) {
  namespace decision_services = norvane_product_session::session::decision_services;
  // Lies under home, so the search at the end of the test covers the journal as well. The variable
  // has to be set before open(), since the child takes its environment when it is spawned.
  const fs::path journal = home.path() / "journal.log";
  ::setenv("NORVANE_STANDIN_JOURNAL", journal.c_str(), 1);
  auto authority = std::make_shared<authority::NativeAuthority>(open());

  // The secret is given with a space on either side. The digest expected below is that of "Bearer
  // journal-secret-7f3", so binding trims the value and adds the prefix before it is registered.
  auto input = norvane_domain::json::codec::from_text<decision_services::DecisionServiceSaveInput>(
      R"({"change":{"id":"judge","expected_revision":4,"service":{"id":"judge","revision":5,"name":"Judge",)"
      R"("connection":{"kind":"kestrion","provider":"p","model":"m","endpoint":"https://judge.example/v1",)"
      R"("timeout_ms":5000,"auth_header":{"name":"x","value_secret_ref":"old"}}}},"secret":" journal-secret-7f3 "})");
  ASSERT_TRUE(input);
  std::string reference;
  {
    // The block ends the life of `bound`, which is what releases the input and puts the release
    // line in the journal. The reference is copied out first because it is needed after that.
    auto bound = decision_services::bind_secret(authority, std::move(*input));
    ASSERT_TRUE(bound) << bound.error().to_compact();
    reference = bound->input.input()->candidate_ref;
  }
  auto capability = authority->register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_TRUE(capability) << capability.error();

  const std::string noted = norvane_desktop::testing::read_file(journal);
  const std::string value_digest =
      norvane_domain::change::CanonicalDigest::of_bytes(std::string_view("Bearer journal-secret-7f3")).text();
  // The newline right after the digest shows that nothing else follows on the line, such as the
  // value itself.
  EXPECT_TRUE(noted.contains("protected-input " + reference + " " + value_digest + "\n")) << noted;
  EXPECT_TRUE(noted.contains("release " + reference + "\n")) << noted;
  EXPECT_TRUE(noted.contains(" CheckAgentConnection ")) << noted;
  EXPECT_TRUE(noted.contains(" " + digest.text() + "\n")) << noted;
  for (const fs::path& root : {home.path(), data.path()}) {
    // Searched without the spaces or the prefix, so the raw, the trimmed and the prefixed form
    // would all be found.
    EXPECT_FALSE(any_file_holds(root, "journal-secret-7f3")) << root;
    EXPECT_FALSE(any_file_holds(root, capability->view())) << root;
  }
}

TEST_F(ProtectedChannelStandinTest, RecoveryFinishesAHalfWrittenAcknowledgement) {
  // The first half comes at once and the rest eight seconds later: our wait ends halfway between, which
  // leaves a busy machine time for the first half and still ends well before the rest.
  Resident resident = open("half:8000", 4s);
  // Fails on our side only: the daemon goes on to send the rest of this acknowledgement.
  auto first = resident.register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_FALSE(first);
  EXPECT_EQ(first.error(), "TRUSTED_AUTHORITY_UNAVAILABLE");
  ASSERT_TRUE(resident.owned->pending_ack);
  // Bytes in the buffer show that the first half did arrive and was kept. Recovery needs them, as
  // the daemon will send only the remainder.
  EXPECT_FALSE(resident.owned->pending_ack->buffer.empty());
  EXPECT_EQ(resident.native_connection(), NativeConnectionStatus::recovery_required);

  // Long enough now for the rest of the line, which the stand-in sends after its stall.
  resident.owned->timing.acknowledgement = answered_wait;
  // Recovery hands back a resident of its own, and the checks from here on go through that one.
  auto recovered = resident.recover_authority();
  ASSERT_TRUE(recovered) << recovered.error();
  ASSERT_TRUE(recovered->owned);
  EXPECT_FALSE(recovered->owned->pending_ack);
  EXPECT_EQ(recovered->native_connection(), NativeConnectionStatus::ready);
  // A new exchange shows that the channel is in step again: had the rest of the old line been left
  // unread, it would be taken for the answer to this request.
  auto second = recovered->register_operation(digest, revisions, "CheckAgentConnection");
  ASSERT_TRUE(second) << second.error();
  auto admitted = recovered->control->call_wire(check_request("CheckAgentConnection", second->view()));
  ASSERT_TRUE(admitted);
  EXPECT_FALSE(admitted->error);
}

TEST_F(ProtectedChannelStandinTest, UpgradeStatusThenStopOnlyWhenIdle) {
  {
    Resident resident = open();
    auto prepared = resident.upgrade_status(UpgradeAction::prepare);
    ASSERT_TRUE(prepared) << prepared.error();
    EXPECT_TRUE(prepared->idle());
    // Taken before the stop, so that the check below still knows which process to ask about.
    const pid_t child = resident.owned->process;
    ASSERT_TRUE(resident.stop_for_upgrade());
    EXPECT_TRUE(resident.owned->process_exited);
    // Signal 0 delivers nothing and only tests whether the process exists. It would still succeed
    // for a child that has ended but was not waited for, so this also shows that the stop reaped
    // it.
    EXPECT_NE(::kill(child, 0), 0);
  }
  {
    // The stop asks for the status first; a daemon with work in flight is left running.
    Resident resident = open("accept,busy");
    // Takes the first step, "accept". The status query that the stop makes is the second frame and
    // meets "busy", which is why the preparation succeeds and the stop does not.
    ASSERT_TRUE(resident.upgrade_status(UpgradeAction::prepare));
    EXPECT_THAT(resident.stop_for_upgrade(), FailedWith("UPGRADE_WORK_ACTIVE"));
    EXPECT_TRUE(resident.owned->running());
    // The refused stop leaves the channel usable: the cancellation is answered over it, and the
    // daemon is no longer paused.
    auto cancelled = resident.upgrade_status(UpgradeAction::cancel);
    ASSERT_TRUE(cancelled);
    EXPECT_FALSE(cancelled->paused);
  }
}

}  // namespace
