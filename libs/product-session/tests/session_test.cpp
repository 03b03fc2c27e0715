/*
 * Tests ProductSession from its failure type and typed queries up to the recovery of an apply
 * whose result is uncertain. A change sent to the daemon is kept in `pending` with its idempotency
 * key, digest and intent; reconcile_apply_response() and find_pending() use that record to learn
 * what became of it, and retry_key() decides whether the key may be used again. The tests script
 * the daemon's replies before they call the session, then check the result, the record and the
 * requests sent. Protected inputs follow the same record: they are released when its operation has
 * ended.
 */
#include "norvane/product_session/session.hpp"

#include <gtest/gtest.h>

#include "norvane/domain/json/parse.hpp"
#include "norvane/domain/json/write.hpp"
#include "session_test_support.hpp"

namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
using norvane_application_api::protocol::FailureCode;
using norvane_application_api::protocol::SubmissionState;
using norvane_diagnostics::error::EventErrorCode;
using norvane_domain::change::CanonicalDigest;
using testing::data_reply;
using testing::error_reply;
using testing::FakeHost;
using testing::ScriptedDaemon;

// The digest that submitted() records and the JSON helpers use by default. A reply with digest_b
// therefore speaks of some other change.
const std::string digest_a = "sha256:" + std::string(64, 'a');
const std::string digest_b = "sha256:" + std::string(64, 'b');

// A valid service status; the target revision 7 is what the query test reads back.
constexpr std::string_view service_json =
    R"({"schema":"norvane.client-service-status/v1","daemon_role":"resident","recovery_ready":true,)"
    R"("mutation_available":true,"gateway":"ready","active_publication":null,"revisions":{"target":7}})";

// One operation as a lookup reports it. "cancellable" is false here but true in accepted_reply(),
// so a test can tell which of the two an outcome was taken from.
std::string view_json(std::string_view id, std::string_view state, std::uint64_t sequence,
                      const std::string& digest = digest_a) {
  return R"({"operation_id":")" + std::string(id) + R"(","state":")" + std::string(state) +
         R"(","sequence":)" + std::to_string(sequence) + R"(,"cancellable":false,"accepted_digest":")" + digest +
         R"(","safe_error_code":null})";
}

// The two arguments are independent: an empty view with `digest_matches` false describes a key
// that was used for another change whose operation is not returned.
std::string lookup_json(std::optional<std::string> view, bool digest_matches) {
  return R"({"operation":)" + view.value_or("null") + R"(,"digest_matches":)" + (digest_matches ? "true" : "false") +
         "}";
}

// An accepted apply: the reference and the apply result.
testing::MachineEnvelope accepted_reply(std::string_view id, std::string_view state, std::uint64_t sequence,
                                        const std::string& digest = digest_a) {
  // The id and the state go into both the data and the operation reference, while the accepted
  // digest is in the data alone and the sequence in the reference alone.
  return testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"operation_id":")" +
                           std::string(id) + R"(","accepted_digest":")" + digest + R"(","state":")" +
                           std::string(state) + R"("},"operation":{"operation_id":")" + std::string(id) +
                           R"(","state":")" + std::string(state) + R"(","sequence":)" + std::to_string(sequence) +
                           R"(,"cancellable":true}})");
}

// The record as it stands right after an apply was sent: neither an operation id nor a sequence is
// known yet. The key is 64 characters long, like a generated one, and the intent is the rename
// that the retry tests compare with.
SubmittedOperation submitted(std::string key = std::string(64, 'k')) {
  SubmittedOperation operation;
  operation.plan_id = "plan-a";
  operation.operation_kind = "ApplyAgentPlanChange";
  operation.idempotency_key = std::move(key);
  operation.accepted_digest = CanonicalDigest::from_unchecked_text(digest_a);
  operation.intent = operation_observation::IntentEvidence::rename("plan-a", "Fast lane");
  return operation;
}

struct Fixture {
  std::shared_ptr<ScriptedDaemon> daemon = std::make_shared<ScriptedDaemon>();
  std::shared_ptr<FakeHost> host = std::make_shared<FakeHost>();
  // Uses `daemon` and `host`, so it has to stay below them.
  ProductSession session{testing::client_of(daemon), host};
};

// The failure type.

TEST(DesktopFailure, JsonTaggedBySource) {
  EXPECT_EQ(DesktopFailure::from("RESIDENT_UNAVAILABLE").to_compact(),
            R"({"source":"native","code":"RESIDENT_UNAVAILABLE"})");
  // Besides the code, a transport failure says whether the request may have reached the server,
  // which decides if a lost change must be looked up.
  EXPECT_EQ(DesktopFailure::transport({FailureCode::deadline, SubmissionState::may_have_reached_server}).to_compact(),
            R"({"source":"transport","failure":{"code":"deadline","submission":"may_have_reached_server"}})");
  auto backend = DesktopFailure::backend(error_reply("REVISION_CONFLICT", "conflict"));
  auto text = backend.to_compact();
  // The whole envelope of the daemon is kept in the failure, not only its error code.
  EXPECT_TRUE(text.starts_with(R"({"source":"backend","envelope":{"schema_version":)")) << text;
  EXPECT_NE(text.find(R"("code":"REVISION_CONFLICT")"), std::string::npos);
  EXPECT_EQ(json::to_compact(backend.to_value()), text);
}

TEST(DesktopFailure, EventCodes) {
  // Native codes are matched by exact text and case: "window_denied" has an event code,
  // "WINDOW_DENIED" falls back to external_error, as does a code without an entry such as
  // "RESPONSE_DATA_INVALID". For the daemon's errors the second text given to error_reply()
  // decides, so "INTERNAL" with "recovery" becomes recovery. An envelope without an error also
  // gives external_error.
  const std::pair<DesktopFailure, EventErrorCode> cases[] = {
      {DesktopFailure::from("window_denied"), EventErrorCode::window_denied},
      {DesktopFailure::from("diagnostics_unavailable"), EventErrorCode::diagnostics_unavailable},
      {DesktopFailure::from("RESIDENT_UNAVAILABLE"), EventErrorCode::resident_unavailable},
      {DesktopFailure::from("CLIENT_CONTEXT_INVALID"), EventErrorCode::client_context_invalid},
      {DesktopFailure::from("READ_SNAPSHOT_CHANGED"), EventErrorCode::read_snapshot_changed},
      {DesktopFailure::from("CONFIRMATION_STALE"), EventErrorCode::confirmation_stale},
      {DesktopFailure::from("RESPONSE_DATA_MISSING"), EventErrorCode::response_data_missing},
      {DesktopFailure::from("RESPONSE_DATA_INVALID"), EventErrorCode::external_error},
      {DesktopFailure::from("resident_unavailable"), EventErrorCode::external_error},
      {DesktopFailure::from("WINDOW_DENIED"), EventErrorCode::external_error},
      {DesktopFailure::transport({FailureCode::unsupported_platform, SubmissionState::not_sent}),
       EventErrorCode::unsupported_platform},
      {DesktopFailure::transport({FailureCode::observation_stopped, SubmissionState::not_sent}),
       EventErrorCode::observation_stopped},
      {DesktopFailure::backend(error_reply("REVISION_CONFLICT", "conflict")), EventErrorCode::conflict},
      {DesktopFailure::backend(error_reply("INTERNAL", "recovery")), EventErrorCode::recovery},
      {DesktopFailure::backend(data_reply("{}")), EventErrorCode::external_error},
  };
  for (const auto& [failure, code] : cases) EXPECT_EQ(failure.event_code(), code) << failure.to_compact();
}

TEST(RandomId, SixtyFourLowerCaseHexDigits) {
  auto id = random_id();
  // The generation of an id can fail, so the result has to be checked before it is used.
  ASSERT_TRUE(id);
  EXPECT_EQ(id->size(), 64u);
  EXPECT_EQ(id->find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_NE(*id, *random_id());
  const std::array<unsigned char, 32> zeros{};
  EXPECT_EQ(norvane_platform::lower_hex(zeros), std::string(64, '0'));
  // A byte below 0x10 keeps its leading zero: 0x0a is written "0a". Without it the length of an id
  // would vary with its bytes.
  const unsigned char newline[] = {0x0a, 0xff};
  EXPECT_EQ(norvane_platform::lower_hex(newline), "0aff");
}

// Typed queries.

TEST(Query, Outcomes) {
  struct Case {
    const char* name;
    testing::MachineEnvelope reply;
    std::string expected;
  };
  // The error is looked at first, so data that arrives beside it is ignored. Only without an error
  // does missing data count as RESPONSE_DATA_MISSING, and data that does not fit the type as
  // RESPONSE_DATA_INVALID.
  const std::vector<Case> cases = {
      {"error beside data is backend, data not read",
       error_reply("SNAPSHOT_UNAVAILABLE", "unavailable", R"("data":{"anything":1},)"), "backend"},
      {"no data", testing::envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       R"({"source":"native","code":"RESPONSE_DATA_MISSING"})"},
      {"bad data", data_reply(R"({"schema":1})"), R"({"source":"native","code":"RESPONSE_DATA_INVALID"})"},
  };
  for (const auto& c : cases) {
    auto daemon = std::make_shared<ScriptedDaemon>();
    daemon->answer("GetClientServiceStatus", c.reply);
    auto result = query<ClientServiceStatusV1>(testing::client_of(daemon), "GetClientServiceStatus",
                                               ClientEmptyRequestV1{});
    ASSERT_FALSE(result) << c.name;
    // "backend" is a marker of this table and not JSON: only the kind of failure is checked for
    // it.
    if (c.expected == "backend") {
      ASSERT_TRUE(std::holds_alternative<failure::BackendFailure>(result.error())) << c.name;
    } else {
      EXPECT_EQ(result.error().to_compact(), c.expected) << c.name;
    }
  }
  auto daemon = std::make_shared<ScriptedDaemon>();
  daemon->answer("GetClientServiceStatus", data_reply(service_json));
  auto status = query<ClientServiceStatusV1>(testing::client_of(daemon), "GetClientServiceStatus",
                                             ClientEmptyRequestV1{});
  ASSERT_TRUE(status);
  EXPECT_EQ(status->revisions.target, 7u);
  const auto request = daemon->requests().at(0);
  // A request gets a 64-character id, and a plain query carries no protected grant.
  EXPECT_EQ(request.request_id.size(), 64u);
  EXPECT_FALSE(request.protected_grant);
}

TEST(Query, TransportFailureKeepsItsSubmissionState) {
  // Nothing listens on this path, so the connection fails before a byte is sent and the state is
  // not_sent.
  Client nowhere("norvane-desktop-test", norvane_client_core::LocalEndpoint{"/nonexistent/norvane/control.sock"});
  auto result = query<ClientServiceStatusV1>(nowhere, "GetClientServiceStatus", ClientEmptyRequestV1{});
  ASSERT_FALSE(result);
  const auto* transport = std::get_if<failure::TransportFailure>(&result.error());
  ASSERT_NE(transport, nullptr) << result.error().to_compact();
  EXPECT_EQ(transport->failure.submission, SubmissionState::not_sent);

  // A dispatch that fails after taking the request may have reached the daemon.
  auto daemon = std::make_shared<ScriptedDaemon>();
  // No reply is scripted for this daemon, so its dispatch fails.
  auto lost = query<ClientServiceStatusV1>(testing::client_of(daemon), "GetClientServiceStatus",
                                           ClientEmptyRequestV1{});
  ASSERT_FALSE(lost);
  EXPECT_NE(lost.error().to_compact().find(R"("submission":"may_have_reached_server")"), std::string::npos);
}

// The desktop snapshot.

TEST(Snapshot, FailingCatalogueAndEachAuthorityStatus) {
  // No status at all counts as trusted, like `ready`; the three other states do not.
  const std::pair<std::optional<NativeConnectionStatus>, bool> statuses[] = {
      {std::nullopt, true},
      {NativeConnectionStatus::ready, true},
      {NativeConnectionStatus::recovery_required, false},
      {NativeConnectionStatus::restart_required, false},
      {NativeConnectionStatus::not_owned, false},
  };
  for (const auto& [status, trusted] : statuses) {
    Fixture f;
    f.host->status = status;
    f.daemon->answer("GetClientServiceStatus", data_reply(service_json));
    // A failing catalogue does not cost the caller the snapshot: the catalogue is left empty and
    // the daemon's error goes into "catalog_error".
    f.daemon->answer("ListAgentPlanCatalog", error_reply("SNAPSHOT_UNAVAILABLE", "unavailable"));
    auto snapshot = f.session.snapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->trusted_authority, trusted);
    auto written = json::parse(codec::to_compact(*snapshot));
    ASSERT_TRUE(written);
    const auto& object = written->as_object();
    // An absent native connection is left out of the JSON, whereas an absent pending operation is
    // written as null.
    EXPECT_EQ(object.contains("native_connection"), status.has_value());
    EXPECT_EQ(json::to_compact(object.at("catalog")), R"({"schema":"norvane.agent-plan-catalog/v2","drafts":[],"plans":[]})");
    EXPECT_EQ(object.at("catalog_error").as_object().at("source"), "backend");
    EXPECT_TRUE(object.at("pending").is_null());
    EXPECT_TRUE(object.at("restore_names").as_array().empty());
  }
}

TEST(Snapshot, KeysInOrderWithPendingAndRestoreNames) {
  Fixture f;
  f.host->status = NativeConnectionStatus::ready;
  f.session.pending = submitted();
  f.session.restore_names.push_back({"plan-a", "Old name"});
  auto service = codec::from_text<ClientServiceStatusV1>(service_json);
  ASSERT_TRUE(service);
  // Builds the snapshot from a service status and a catalogue that were read earlier, and adds the
  // session's own state. It sends no request, as the last line of the test confirms.
  auto snapshot = f.session.snapshot_from_read(*service, AgentPlanCatalogViewV2{});
  const std::string text = codec::to_compact(snapshot);
  // Each key must be found further on than the one before it, which fixes the order of the
  // members. The opening brace is at 0, so the first key already lies beyond the starting value.
  std::size_t last = 0;
  for (const char* key : {"\"native_connection\":\"ready\"", "\"service\"", "\"catalog\"", "\"catalog_error\":null",
                          "\"trusted_authority\":true", "\"pending\":{\"plan_id\":\"plan-a\"",
                          "\"restore_names\":[{\"plan_id\":\"plan-a\",\"previous_name\":\"Old name\"}]"}) {
    const auto at = text.find(key);
    ASSERT_NE(at, std::string::npos) << key << " in " << text;
    EXPECT_GT(at, last) << key;
    last = at;
  }
  EXPECT_TRUE(f.daemon->requests().empty());
}

TEST(Snapshot, FailedStatusQueryGivesNoSnapshot) {
  Fixture f;
  f.daemon->answer("GetClientServiceStatus", error_reply("DAEMON_UNAVAILABLE", "unavailable"));
  auto snapshot = f.session.snapshot();
  ASSERT_FALSE(snapshot);
  EXPECT_TRUE(std::holds_alternative<failure::BackendFailure>(snapshot.error()));
  // The status is asked first, and after its failure the catalogue is not asked at all.
  EXPECT_EQ(f.daemon->operations(), std::vector<std::string>{"GetClientServiceStatus"});
}

TEST(Session, FreshStateAndInvalidation) {
  Fixture f;
  EXPECT_EQ(f.session.observation.generation, 1u);
  EXPECT_FALSE(f.session.confirmation.is_open());
  // No confirmation is open at this point; invalidating must work all the same.
  f.session.invalidate_confirmation();
  EXPECT_EQ(f.session.confirmation.next_generation(), 1u);
  EXPECT_FALSE(f.session.subscription_closed->load());
}

// Intent evidence.

TEST(IntentEvidence, DigestsExactlyTheNamedBytes) {
  // The digest covers a compact JSON array of the plan id and the new name. The JSON form matters:
  // joined as bare text, "a" with "bc" and "ab" with "c" would give the same bytes.
  auto rename = operation_observation::IntentEvidence::rename("plan-a", "Fast lane");
  EXPECT_EQ(rename.schema, "norvane.desktop-rename-intent/v1");
  EXPECT_EQ(rename.digest, CanonicalDigest::of_bytes(std::string_view(R"(["plan-a","Fast lane"])")));
  // A quote in the id is escaped before the digest is taken, so it cannot end the string early.
  auto quoted = operation_observation::IntentEvidence::rename("a\"b", "c");
  EXPECT_EQ(quoted.digest, CanonicalDigest::of_bytes(std::string_view(R"(["a\"b","c"])")));

  norvane_domain::change::ChangeSpecV1 spec;
  spec.command_id = "save";
  norvane_domain::change::RevisionSetV1 revisions{3, {}};
  // Saving a model and checking a subscription digest the same spec and revisions, so their
  // digests are equal. Only the schema tells them apart, and evidence must therefore be compared
  // as a whole and not by its digest.
  auto save = operation_observation::IntentEvidence::model_save(spec, revisions);
  auto check = operation_observation::IntentEvidence::subscription_check(spec, revisions);
  EXPECT_EQ(save.digest, check.digest);
  EXPECT_NE(save, check);
  EXPECT_EQ(save.digest, CanonicalDigest::of_bytes("[" + codec::to_compact(spec) + "," +
                                                   codec::to_compact(revisions) + "]"));

  // The request as its writer gives it, members sorted, absent paths left out.
  const norvane_application_api::worker::WorkerDependenciesSelectRequestV1 selection{
      norvane_domain::delegation::WorkerHarnessV1::pi, {}, "/bin/pi", "/bin/node", 7};
  // Here the digest covers a JSON object, so it depends on the member names and their order; a
  // change to either would make earlier evidence stop matching.
  const auto evidence = operation_observation::IntentEvidence::worker_dependency_selection(selection);
  EXPECT_EQ(evidence.schema, "norvane.desktop-worker-dependency-selection-intent/v1");
  EXPECT_EQ(evidence.digest,
            CanonicalDigest::of_bytes(std::string_view(
                R"({"cli_path":"/bin/pi","expected_selection_revision":7,"harness":"pi","node_path":"/bin/node"})")));
}

// Reconciliation.

enum class Expect { outcome, failure };
// One reply to an apply, with what the session should make of it. `lookups_sent` counts the
// requests that reach the daemon, which shows whether the reply alone was enough.
struct ReconcileCase {
  const char* name;
  // A function, so that the reply is built when its case runs and can be handed over as a
  // temporary.
  std::function<ApplyReply()> reply;
  std::vector<std::string> lookups;  // replies to "FindOperationByIdempotency"
  std::string expected;              // the outcome's or the failure's compact JSON (prefix)
  // Whether `pending` survives. It may go only when it is certain that the daemon holds nothing
  // for this change.
  bool pending_kept;
  std::size_t lookups_sent;
};

TEST(Reconcile, Table) {
  // The request may have arrived and only its reply was lost, so the daemon has to be asked.
  const auto lost = [] { return ApplyReply(std::unexpected(ClientFailure{FailureCode::deadline, SubmissionState::may_have_reached_server})); };
  const auto not_sent = [] { return ApplyReply(std::unexpected(ClientFailure{FailureCode::transport_unavailable, SubmissionState::not_sent})); };
  // A transport failure, sent or not, leads to a lookup. A found operation gives "submitted" when
  // the digest matches and "original_operation_restored" when it does not. An accepted reply is
  // used as it is when it succeeded, but a rolled back one is looked up for the full record, so
  // its sequence is the lookup's 3 and not the reply's 2. The record is dropped in two cases only:
  // a plain rejection, and a reused key under which nothing is held.
  const std::vector<ReconcileCase> cases = {
      {"lost reply, nothing under the key", lost, {lookup_json(std::nullopt, true)},
       R"({"state":"response_unknown","operation":null})", true, 1},
      {"unsent request is looked up too", not_sent, {lookup_json(std::nullopt, true)},
       R"({"state":"response_unknown","operation":null})", true, 1},
      {"lost reply, operation found", lost, {lookup_json(view_json("op-1", "running", 4), true)},
       R"({"state":"submitted","operation":{"operation_id":"op-1","state":"running","sequence":4)", true, 1},
      {"lost reply, other change kept under the key", lost,
       {lookup_json(view_json("op-0", "succeeded", 9, digest_b), false)},
       R"({"state":"original_operation_restored","operation":{"operation_id":"op-0")", true, 1},
      {"lost reply, key reused without operation", lost, {lookup_json(std::nullopt, false)},
       R"({"source":"native","code":"IDEMPOTENCY_KEY_REUSED"})", true, 1},
      {"accepted and succeeded: no lookup", [] { return ApplyReply(accepted_reply("op-1", "succeeded", 2)); }, {},
       R"({"state":"submitted","operation":{"operation_id":"op-1","state":"succeeded","sequence":2,"cancellable":true,)",
       true, 0},
      {"accepted and rolled back: the full record", [] { return ApplyReply(accepted_reply("op-1", "rolled_back", 2)); },
       {lookup_json(view_json("op-1", "rolled_back", 3), true)},
       R"({"state":"submitted","operation":{"operation_id":"op-1","state":"rolled_back","sequence":3)", true, 1},
      {"rolled back but no record", [] { return ApplyReply(accepted_reply("op-1", "needs_attention", 2)); },
       {lookup_json(std::nullopt, true)}, R"({"source":"native","code":"OPERATION_RESULT_UNVERIFIED"})", true, 1},
      {"accepted with another digest", [] { return ApplyReply(accepted_reply("op-1", "accepted", 1, digest_b)); }, {},
       R"({"source":"native","code":"RESPONSE_OPERATION_MISMATCH"})", true, 0},
      {"accepted without reference", [] { return ApplyReply(data_reply(R"({"operation_id":"op-1","accepted_digest":"x","state":"accepted"})")); },
       {}, R"({"source":"native","code":"RESPONSE_OPERATION_MISSING"})", true, 0},
      {"key reused, submitted operation held",
       [] { return ApplyReply(error_reply("IDEMPOTENCY_KEY_REUSED", "conflict")); },
       {lookup_json(view_json("op-1", "accepted", 1), true)},
       R"({"state":"submitted","operation":{"operation_id":"op-1")", true, 1},
      {"key reused, nothing held", [] { return ApplyReply(error_reply("IDEMPOTENCY_KEY_REUSED", "conflict")); },
       {lookup_json(std::nullopt, true)}, R"({"source":"backend","envelope":)", false, 1},
      {"rejected", [] { return ApplyReply(error_reply("REVISION_CONFLICT", "conflict")); }, {},
       R"({"source":"backend","envelope":)", false, 0},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.session.pending = submitted();
    // The replies are used up in the order in which they were added.
    for (const auto& lookup : c.lookups) f.daemon->answer("FindOperationByIdempotency", data_reply(lookup));
    const auto generation = f.session.observation.generation;
    auto result = f.session.reconcile_apply_response(c.reply());
    const std::string text = result ? codec::to_compact(*result) : result.error().to_compact();
    // Only the beginning is compared, since the envelopes and the operation records go on with
    // members that do not matter here.
    EXPECT_TRUE(text.starts_with(c.expected)) << c.name << ": " << text;
    EXPECT_EQ(f.session.pending.has_value(), c.pending_kept) << c.name;
    EXPECT_EQ(f.daemon->requests().size(), c.lookups_sent) << c.name;
    // The observation starts anew whatever the outcome, even when reconciling ends in a failure.
    EXPECT_EQ(f.session.observation.generation, generation + 1) << c.name;
  }
}

TEST(Reconcile, LookupRequestAndRecordUpdates) {
  Fixture f;
  f.session.pending = submitted();
  // The daemon holds another operation under the same key, with digest_b where the record says
  // digest_a.
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-0", "running", 9, digest_b), false)));
  auto result = f.session.reconcile_apply_response(std::unexpected(ClientFailure{}));
  ASSERT_TRUE(result);
  const auto request = f.daemon->requests().at(0);
  // The lookup is made from the pending record: its operation kind, key and accepted digest. The
  // two include flags ask for details that are otherwise optional.
  EXPECT_EQ(json::to_compact(request.payload),
            R"({"principal_kind":"interactive_user","operation_kind":"ApplyAgentPlanChange","idempotency_key":")" +
                std::string(64, 'k') + R"(","accepted_digest":")" + digest_a +
                R"(","include_model_budget_conflict":true,"include_failure_detail":true})");
  // The record now follows the operation the daemon really holds, and the flag remembers that the
  // user's latest edit was not the one applied. With the old digest kept, later lookups would be
  // compared against a change that never ran.
  EXPECT_EQ(f.session.pending->accepted_digest.text(), digest_b);
  EXPECT_TRUE(f.session.pending->latest_edit_not_applied);
  EXPECT_EQ(f.session.pending->operation_id, "op-0");
  EXPECT_EQ(f.session.pending->after_sequence, 9u);
}

TEST(Lookup, OlderViewIsRefusedAndEqualSequenceAccepted) {
  Fixture f;
  f.session.pending = submitted();
  // The session has already seen op-1 up to sequence 5, and the three replies are measured against
  // that.
  f.session.pending->operation_id = "op-1";
  f.session.pending->after_sequence = 5;
  const auto before = f.session.pending;
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-1", "running", 4), true)));
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-2", "running", 6), true)));
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-1", "running", 5), true)));
  // Sequence 4 is older than 5, so taking it would move the operation backwards.
  auto stale = f.session.find_pending();
  ASSERT_FALSE(stale);
  EXPECT_EQ(*stale.error().native_code(), "OPERATION_SNAPSHOT_STALE");
  // Sequence 6 would be new enough, but it belongs to op-2: a newer number does not help when the
  // identity differs.
  auto other = f.session.find_pending();
  ASSERT_FALSE(other);
  EXPECT_EQ(*other.error().native_code(), "OPERATION_IDENTITY_MISMATCH");
  // Neither refusal may leave a trace in the record.
  EXPECT_EQ(f.session.pending, before);
  auto equal = f.session.find_pending();
  // Sequence 5 again is no step back. The first test is for a failure, the second for a view,
  // since a lookup may also succeed and find nothing.
  ASSERT_TRUE(equal && *equal);
}

TEST(FindPending, EndedOperationReleasesItsInputs) {
  Fixture f;
  f.session.pending = submitted();
  const ComputeCandidateRefV2 input{"candidate/native/one", 1};
  ASSERT_TRUE(f.session.authority->register_input(input, authority::SecretText("secret")));
  // The inputs are filed under the operation's idempotency key, which is how the session finds
  // them once the operation ends.
  f.session.pending_model_inputs[f.session.pending->idempotency_key] = {input};
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-1", "running", 1), true)));
  f.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(view_json("op-1", "succeeded", 2), true)));
  // A running operation may still need its input, so nothing is released yet.
  ASSERT_TRUE(f.session.find_pending());
  EXPECT_TRUE(f.host->released.empty());
  // The second reply says "succeeded", which releases the input at the host and removes the entry.
  ASSERT_TRUE(f.session.find_pending());
  EXPECT_EQ(f.host->released, std::vector<std::string>{"candidate/native/one"});
  EXPECT_TRUE(f.session.pending_model_inputs.empty());
}

// The operation has ended either way: a refused release answers the view and keeps the entry (and the
// authority's registration) for the next lookup, which releases it.
TEST(FindPending, ARefusedReleaseStillAnswersTheViewAndKeepsTheEntry) {
  Fixture f;
  f.session.pending = submitted();
  const ComputeCandidateRefV2 input{"candidate/native/one", 1};
  ASSERT_TRUE(f.session.authority->register_input(input, authority::SecretText("secret")));
  // Copied, because the key is still needed to look at the map after the lookups have worked on
  // the record.
  const auto key = f.session.pending->idempotency_key;
  f.session.pending_model_inputs[key] = {input};
  f.host->refuse_release = true;
  f.daemon->answer("FindOperationByIdempotency",
                   data_reply(lookup_json(view_json("op-1", "succeeded", 2), true)));
  auto seen = f.session.find_pending();
  ASSERT_TRUE(seen && *seen) << (seen ? "none" : seen.error().to_compact());
  // The view is what the caller asked for, so a failed clean-up must not hide that the operation
  // succeeded.
  EXPECT_EQ((*seen)->state, "succeeded");
  EXPECT_EQ(f.host->released, std::vector<std::string>{"candidate/native/one"});
  EXPECT_TRUE(f.session.pending_model_inputs.contains(key));
  EXPECT_EQ(f.session.authority->inputs_for_testing().size(), 1U);

  // The host accepts again, and the next lookup of the same ended operation makes the second
  // attempt.
  f.host->refuse_release = false;
  f.daemon->answer("FindOperationByIdempotency",
                   data_reply(lookup_json(view_json("op-1", "succeeded", 2), true)));
  ASSERT_TRUE(f.session.find_pending());
  // Two attempts are recorded, the refused one and the one that worked. Entry and registration are
  // both gone only after the second.
  EXPECT_EQ(f.host->released, (std::vector<std::string>{"candidate/native/one", "candidate/native/one"}));
  EXPECT_FALSE(f.session.pending_model_inputs.contains(key));
  EXPECT_TRUE(f.session.authority->inputs_for_testing().empty());
}

TEST(RetryKey, ByWhatTheDaemonHoldsUnderTheKey) {
  const auto intent = operation_observation::IntentEvidence::rename("plan-a", "Fast lane");
  struct Case {
    const char* name;
    std::optional<std::string> lookup;
    std::string expected;  // the key, "none", or a failure code
  };
  // With nothing under the key the old key is handed back, so a late first request and the retry
  // cannot both take effect. After a success there is no key to reuse and the caller needs a new
  // one. A running operation, or another change applied under the key, is a failure that stops the
  // retry.
  const std::vector<Case> cases = {
      {"never reached the daemon", lookup_json(std::nullopt, true), std::string(64, 'k')},
      {"succeeded", lookup_json(view_json("op-1", "succeeded", 2), true), "none"},
      {"running", lookup_json(view_json("op-1", "running", 2), true), "OPERATION_IN_PROGRESS"},
      {"another change applied", lookup_json(view_json("op-9", "succeeded", 2, digest_b), false),
       "LATEST_EDIT_NOT_APPLIED"},
  };
  for (const auto& c : cases) {
    Fixture f;
    f.session.pending = submitted();
    f.daemon->answer("FindOperationByIdempotency", data_reply(*c.lookup));
    auto key = f.session.retry_key(intent);
    // "none" stands for a successful answer without a key; a failure is shown by its native code.
    const std::string got = key ? key->value_or("none") : *key.error().native_code();
    EXPECT_EQ(got, c.expected) << c.name;
  }
  Fixture f;
  f.session.pending = submitted();
  // Another name gives another intent, so this is not a retry. No key is given back, and the
  // daemon is not asked.
  auto other = f.session.retry_key(operation_observation::IntentEvidence::rename("plan-a", "Slow lane"));
  ASSERT_TRUE(other);
  EXPECT_FALSE(*other);
  EXPECT_TRUE(f.daemon->requests().empty());
}

}  // namespace
}  // namespace norvane_product_session::session
