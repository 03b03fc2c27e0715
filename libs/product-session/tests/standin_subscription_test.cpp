#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <future>
#include <semaphore>
#include <thread>

#include "captured_diagnostics.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/subscription.hpp"
#include "session_test_support.hpp"
#include "standin_process.hpp"

// The subscription check's road through the confirm hub, and the session's close, cancel and release of a
// check, against the stand-in resident as a real process on a real socket.
namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;
namespace json = norvane_domain::json;
namespace subscription = session::subscription;
using namespace std::chrono_literals;
using norvane_client_core::testing::StandinProcess;
using norvane_client_core::testing::TemporaryDirectory;
using norvane_domain::change::CanonicalDigest;
using Outcome = std::expected<NativeOutcome, failure::DesktopFailure>;

// Where a test needs two keys, key_a belongs to the check under test and key_b to an earlier
// submission or a freshly drawn key.
const std::string key_a(64, 'a');
const std::string key_b(64, 'b');
const std::string subscription_digest_a = "sha256:" + std::string(64, '1');
const std::string subscription_digest_b = "sha256:" + std::string(64, '2');

// The digest is the one part a test can vary, and it is what makes two previews different checks.
// The resource id set here comes back as the plan_id of the recorded submission.
subscription::ComputeSubscriptionCheckPreviewV2 preview(const std::string& digest = subscription_digest_a) {
  subscription::ComputeSubscriptionCheckPreviewV2 made;
  made.candidate = {"candidate/subscription/codex", 1};
  made.display_scope = "Codex";
  made.spec.schema_version = {1, 0};
  made.spec.command_id = "compute.subscription.check";
  made.spec.resource_id = "subscription-codex";
  made.spec.desired_state = json::Object{{"subscription", "codex"}};
  made.accept_digest = CanonicalDigest::from_unchecked_text(digest);
  made.expected_revisions.target = 7;
  return made;
}

// An error member of a scripted reply.
std::string error_json(std::string_view code) {
  // Status, category and the retryable flag are the same for whatever code is passed, so any
  // difference in how two such errors are handled comes from the code.
  return R"({"status":"conflict","error":{"code":")" + std::string(code) +
         R"(","category":"conflict","message_key":"k","retryable":false,"details_schema":"none"}})";
}

// An operation the daemon holds under a key; with a status, the subscription check it ran.
std::string operation_json(std::string_view key, std::string_view kind, std::string_view id,
                           std::string_view state, std::optional<std::string_view> status,
                           std::string_view digest = subscription_digest_a) {
  // Without a status the record has no check member at all. The close policy table uses that form,
  // because there the result read is answered from the scripted data instead.
  std::string check;
  if (status) {
    check = R"(,"check":{"candidate":{"candidate_ref":"c","candidate_revision":1},"status":")" +
            std::string(*status) + R"(","validation":null})";
  }
  return R"({"principal_kind":"desktop","operation_kind":")" + std::string(kind) +
         R"(","idempotency_key":")" + std::string(key) + R"(","view":{"operation_id":")" + std::string(id) +
         R"(","state":")" + std::string(state) + R"(","sequence":4,"cancellable":false,"accepted_digest":")" +
         std::string(digest) + R"(","safe_error_code":null})" + check + "}";
}

// The operation id here names the approval that produced the validation, which is separate from
// the validation's own reference. Tests that tie a validation to a known check pass that check's
// operation id.
std::string validation_json(std::string_view reference, std::string_view operation = "op-v") {
  return R"({"approval_operation":{"operation_id":")" + std::string(operation) +
         R"(","state":"succeeded","sequence":1,"cancellable":false},"validation_ref":")" +
         std::string(reference) + R"(","validation_revision":1})";
}

// A listed subscription candidate holding `validation` (a JSON text, "null" for none).
std::string listed_candidate(std::string_view validation) {
  return R"({"candidate":{"candidate_ref":"candidate/subscription","candidate_revision":1},)"
         R"("correlation":{"candidate_ref":"candidate/subscription","edit_revision":1,"check_id":"k",)"
         R"("input_digest":"d"},"producer":"cpa","provenance":"connector_owned","display_name":"Sub","models":[],)"
         R"("input_state":"provided","fact_state":"complete","validation":)" +
         std::string(validation) + "}";
}

// The daemon's listing of `candidates` (candidate texts joined by commas).
std::string listing_state(std::string_view candidates, std::string_view rest = "") {
  // The rest is spliced in directly after the data object, so it must bring its own leading comma,
  // as in ,"subscription":{...}.
  return R"({"data":{"ListComputeSubscriptions":{"candidates":[)" + std::string(candidates) +
         R"(],"discovery_state":"complete"}})" + std::string(rest) + "}";
}

// A host that records registrations and refuses when told to; `on_register` runs inside the registration.
class Host final : public authority::HostAuthority {
 public:
  authority::AnyAuthority as_any() override { return {&typeid(Host), this}; }
  bool has_authority() override { return true; }
  std::optional<authority::NativeConnectionStatus> native_connection() override { return std::nullopt; }
  authority::Result<authority::SecretText> register_operation(const authority::CanonicalDigest&,
                                                              const authority::RevisionSetV1&,
                                                              std::string_view kind) override {
    // The kind is recorded before the hook and before the refusal, so a refused registration still
    // shows up in registered. The hook runs while the registration is in progress, which lets a
    // test change the session at a point after the check was recorded and before its call goes
    // out.
    registered.emplace_back(kind);
    if (on_register) on_register();
    if (refuse) return std::unexpected(*refuse);
    return authority::SecretText(std::string(64, 'c'));
  }
  authority::Result<void> register_input(const authority::ComputeCandidateRefV2&,
                                         authority::SecretText) override {
    return {};
  }
  authority::Result<void> release_model_input(const authority::ComputeCandidateRefV2&) override { return {}; }
  authority::Result<authority::AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    return std::unexpected(std::string("SERVICE_UNAVAILABLE"));
  }
  authority::LoginItemCompensation compensate_resident_login_item_removal() override { return {}; }

  // When set, this text is returned as the error of each registration, and it surfaces as the
  // native code of the action.
  std::optional<std::string> refuse;
  std::function<void()> on_register;
  std::vector<std::string> registered;
};

// One desktop: the stand-in with a request log, a session slot behind its lock, a visible main window and a
// captured diagnostic log.
// The stand-in's answer to the apply held back until `release`: the test closes or replaces meanwhile, however
// long a loaded machine takes to get there. `more` adds members to the stand-in's state.
struct HeldApply {
  TemporaryDirectory directory;
  // Names the release file as the thing the apply waits for. As with listing_state, the added
  // members must start with a comma.
  std::string state(std::string_view more = "") const {
    return R"({"holds":{"ApplySubscriptionCheck":")" + file().native() + R"("})" + std::string(more) + "}";
  }
  // The path is fixed from the start but nothing exists there until release is called, so the
  // apply stays held by default.
  std::filesystem::path file() const { return directory.path() / "release"; }
  // Opening the temporary stream creates an empty file, and its existence is the whole signal.
  void release() const { std::ofstream{file()}; }
};

// Member order matters here. The directory comes first, so it outlives the process that reads its
// state and writes the log in it. The host is shared, so a session made later registers with the
// same recorder. The session is optional, because tests replace it or drop it while a check is
// running.
struct Desk {
  TemporaryDirectory directory;
  std::filesystem::path log = directory.path() / "requests.log";
  std::chrono::milliseconds timeout;
  std::unique_ptr<StandinProcess> process;
  std::shared_ptr<Host> host = std::make_shared<Host>();
  std::optional<session::ProductSession> session;
  // One permit stands for the session lock: 1 means free. Scopes made by scope() all refer to this
  // gate, so they exclude one another.
  std::binary_semaphore gate{1};
  std::atomic<std::uint64_t> expiry{0};
  web_confirmation::ConfirmationBroker broker;
  norvane_client_core::testing::CapturedDiagnostics captured;

  // The state file is written and closed before the process is started on it. The session comes
  // last because its client needs the running process's socket path and pid. The 30 s default
  // leaves room for a slow machine, while the lost-connection rows pass 2 s to make the call time
  // out.
  explicit Desk(const std::string& state, std::chrono::milliseconds call_timeout = 30s)
      : timeout(call_timeout) {
    const auto file = directory.path() / "state.json";
    std::ofstream(file) << state;
    process = std::make_unique<StandinProcess>(
        std::vector<std::string>{"--state=" + file.string(), "--request-log=" + log.string()});
    session.emplace(new_session());
  }
  // Also used to put a second session in the slot during a check; it has the same host, timeout
  // and process as the first, so a refusal can come from nothing but the change of session.
  session::ProductSession new_session() {
    // A grant for the desktop goes only to the daemon process it knows.
    norvane_client_core::Client client(
        "norvane-desktop-test", norvane_client_core::LocalEndpoint{process->socket_path(), process->pid()});
    return session::ProductSession(std::move(client).with_timeout_for_testing(timeout), host);
  }
  // Every call builds a new scope over the same gate, slot and expiry, so a test thread and a
  // running hub compete for one lock.
  confirmation::SessionScope scope() { return testing::gated_scope(gate, session, expiry, captured.context().handle()); }
  // What the check command does under the lock before it hands the check to the hub.
  std::expected<std::unique_ptr<session::SubscriptionCheckConfirmation>, failure::DesktopFailure> prepare(
      subscription::ComputeSubscriptionCheckPreviewV2 from = preview(), std::string key = key_a) {
    // The lock lasts until this method returns. It has to be free again before run, since the hub
    // takes its own scope on the same gate.
    auto lock = scope().lock();
    // Starts the interaction and yields its closed flag. The check keeps this flag, so setting it
    // later, from the session or directly, stops or settles this very check.
    auto flag = lock.session()->resume_subscription_interaction();
    auto made = lock.session()->prepare_subscription_check_confirmation(std::move(from), "en", std::move(key),
                                                                        std::move(flag));
    if (!made) return std::unexpected(std::move(made).error());
    return std::make_unique<session::SubscriptionCheckConfirmation>(std::move(*made));
  }
  // Both window predicates answer true, so the hub is not turned away by the window's state, and a
  // refusal seen in these tests comes from the session, host or daemon. The call blocks until the
  // check is settled, which is why tests that act in the middle run it on another thread.
  Outcome run(std::unique_ptr<session::SubscriptionCheckConfirmation> check) {
    context::ClientContext window(
        "main", broker, [] { return true; }, [] { return true; });
    return confirm(NativeConfirmation(std::move(check)), window, scope(), 0,
                   control::ActionOperation::subscription_check);
  }
  // A failure to prepare and a failure in the hub come back in the same Outcome. Tests that must
  // act between the two steps call prepare and run themselves.
  Outcome check(subscription::ComputeSubscriptionCheckPreviewV2 from = preview(), std::string key = key_a) {
    auto prepared = prepare(std::move(from), std::move(key));
    if (!prepared) return std::unexpected(std::move(prepared).error());
    return run(std::move(*prepared));
  }
  // Runs `body` on the locked session, as the window-close task and the close command do.
  template <class Body>
  auto locked(Body body) {
    // The lock is held for the whole body, including any calls to the daemon it makes. The session
    // must be present, because it is dereferenced without a test.
    auto lock = scope().lock();
    return body(*lock.session());
  }

  // Reads the log from the start on each call, so requests that arrived since the last look are
  // included, in the order they were written.
  std::vector<json::Value> requests() const {
    std::vector<json::Value> lines;
    std::ifstream input(log);
    for (std::string line; std::getline(input, line);) lines.push_back(json::parse(line).value());
    return lines;
  }
  std::vector<std::string> operations() const {
    std::vector<std::string> names;
    for (const auto& request : requests()) names.emplace_back(request.at("operation_id").as_string());
    return names;
  }
  // The order is kept, so index 0 is the first request of that operation and repeated calls can be
  // compared with each other.
  std::vector<json::Value> payloads(std::string_view operation) const {
    std::vector<json::Value> found;
    for (const auto& request : requests()) {
      if (request.at("operation_id").as_string() == operation) found.push_back(request.at("payload"));
    }
    return found;
  }
  // Returns once the stand-in has received the apply, whose answer it then holds back.
  void wait_for_apply() const {
    // Polls the log every 10 ms and stops after 30 s, so an apply that does not arrive cannot hang
    // the test here.
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    while (payloads("ApplySubscriptionCheck").empty() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(10ms);
    }
  }
  // The action's trail as "kind:phase[:result]".
  std::vector<std::string> events() const {
    // Enum values are written as JSON, so they keep their quotes: the start of an apply reads
    // apply:"begin", and its end reads apply:"end":"applied". Records of other event types are
    // left out, which lets tests compare the full list exactly.
    std::vector<std::string> names;
    for (const auto& record : captured.records()) {
      auto text = [](const auto& value) { return json::codec::to_compact(value); };
      if (const auto* c = std::get_if<control::ConfirmationEvent>(&record.event)) {
        names.push_back("confirmation:" + text(c->phase));
      } else if (const auto* a = std::get_if<control::ApplyEvent>(&record.event)) {
        names.push_back("apply:" + text(a->phase) + (a->result ? ":" + text(*a->result) : ""));
      } else if (const auto* e = std::get_if<control::ActionEnd>(&record.event)) {
        names.push_back("action_end:" + text(e->result));
      }
    }
    return names;
  }
  // Takes the permit just to see whether it can, and gives it straight back. After an action this
  // shows that the hub let go of the lock on the path it took, failures included.
  bool lock_is_free() {
    if (!gate.try_acquire()) return false;
    gate.release();
    return true;
  }
};

// Strings come back without quotes and other values as compact JSON, so a text member can be
// compared with a plain literal.
std::string text(const json::Value& value) {
  return value.is_string() ? std::string(value.get_string()) : json::codec::to_compact(value);
}

// Reduces an outcome to one word for the tables. Successes are prefixed, so a check that ended as
// failed reads outcome:failed and cannot be taken for an error. For errors the native code wins;
// without one, a refusal by the daemon is "backend" and anything else "transport".
std::string code(const Outcome& result) {
  if (result) {
    const auto& check = std::get<std::shared_ptr<SubscriptionCheckOutcome>>(*result);
    return "outcome:" + std::string(json::codec::Codec<subscription::ComputeSubscriptionCheckStatusV2>::text(check->result.status));
  }
  if (const auto* native = result.error().native_code()) return *native;
  return std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
}

// Same reading of errors for calls that return no value, such as closing a check.
std::string code(const std::expected<void, failure::DesktopFailure>& result) {
  if (result) return "ok";
  if (const auto* native = result.error().native_code()) return *native;
  return std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
}

TEST(StandinSubscription, ACheckIsRecordedRegisteredSentWithItsGrantAndItsResultRead) {
  Desk desk("{}");
  // Taken before the check so the test can show that a whole check moves the observation on by
  // exactly one generation.
  const auto observation = desk.session->observation.generation;
  auto result = desk.check();
  ASSERT_EQ(code(result), "outcome:verified");
  EXPECT_EQ(action_result(*result, true), ActionResult(control::ActionApplied{}));
  // The lookup by key follows even a plain success, and it comes before the result is read.
  EXPECT_EQ(desk.operations(),
            (std::vector<std::string>{"ApplySubscriptionCheck", "FindOperationByIdempotency",
                                      "GetSubscriptionCheckResult"}));
  // Of the three calls, the apply is the one registered with the host; the lookup and the result
  // read go out without a registration.
  EXPECT_EQ(desk.host->registered, std::vector<std::string>{"ApplySubscriptionCheck"});
  const auto apply = desk.requests().at(0);
  EXPECT_EQ(text(apply.at("protected_grant").at("principal_kind")), "desktop");
  EXPECT_EQ(text(apply.at("payload").at("idempotency_key")), key_a);
  EXPECT_EQ(text(apply.at("payload").at("accept_digest")), subscription_digest_a);
  // A verified check holds a validation: the session keeps it until it is released.
  ASSERT_TRUE(desk.session->pending_subscription);
  EXPECT_EQ(desk.session->pending_subscription->operation_kind, "ApplySubscriptionCheck");
  EXPECT_EQ(desk.session->pending_subscription->plan_id, "subscription-codex");
  EXPECT_TRUE(desk.session->pending_subscription->operation_id);
  EXPECT_EQ(std::get<std::shared_ptr<SubscriptionCheckOutcome>>(*result)->operation_id,
            desk.session->pending_subscription->operation_id);
  EXPECT_EQ(desk.session->observation.generation, observation + 1);
  EXPECT_EQ(desk.events(), (std::vector<std::string>{"apply:\"begin\"", "apply:\"end\":\"applied\"",
                                                     "action_end:\"applied\""}));
  EXPECT_TRUE(desk.lock_is_free());
}

// Each row: the daemon's state, what the action comes to, whether the submission stays in the slot, the
// operations the daemon saw and whether the action's closing events were written.
TEST(StandinSubscription, EveryRowOfTheFailureTable) {
  // The defaults describe the usual row: closing events written, the host willing and a 30 s
  // timeout. A row that differs has to spell out the members before the one it changes, since
  // these are filled by position.
  struct Case {
    const char* name;
    std::string state;
    std::string expected;
    bool slot_kept;
    std::vector<std::string> operations;
    bool closing_events = true;
    std::optional<std::string> host_refuses = std::nullopt;
    std::chrono::milliseconds timeout = 30s;
  };
  const std::string apply = "ApplySubscriptionCheck", find = "FindOperationByIdempotency",
                    result = "GetSubscriptionCheckResult";
  // The slot tells whether the submission may still matter. A refused registration keeps it, which
  // shows it is recorded before the host is asked. REVISION_CONFLICT with nothing found clears it,
  // while INTERNAL keeps it. Whatever the lookup finds outranks the apply's answer: a conflict
  // over a held operation still ends as outcome:failed. Checks that end failed or needs_auth leave
  // the slot, and verified ones stay because they hold a validation.
  const std::vector<Case> cases = {
      {"host refuses the registration",
       "{}",
       "TRUSTED_AUTHORITY_BUSY",
       true,
       {},
       false,
       "TRUSTED_AUTHORITY_BUSY"},
      {"refused for good, nothing created",
       R"({"subscription":{"reject":"REVISION_CONFLICT"}})",
       "backend",
       false,
       {apply, find}},
      {"refused for now, nothing created",
       R"({"subscription":{"reject":"INTERNAL"}})",
       "backend",
       true,
       {apply, find}},
      {"refused, but the daemon holds the operation",
       R"({"replies":{"ApplySubscriptionCheck":[)" + error_json("REVISION_CONFLICT") +
           R"(]},"operations":[)" +
           operation_json(key_a, "ApplySubscriptionCheck", "op-held", "succeeded", "failed") + "]}",
       "outcome:failed",
       false,
       {apply, find, result}},
      {"accepted without a reference, nothing found",
       R"({"replies":{"ApplySubscriptionCheck":[{"status":"accepted"}]}})",
       "RESPONSE_OPERATION_MISSING",
       true,
       {apply, find}},
      {"answer names another operation",
       R"({"subscription":{"disagree":"id"}})",
       "OPERATION_IDENTITY_MISMATCH",
       true,
       {apply, find}},
      {"answer disagrees on the digest",
       R"({"subscription":{"disagree":"digest"}})",
       "outcome:verified",
       true,
       {apply, find, result}},
      {"result read refused",
       R"({"replies":{"GetSubscriptionCheckResult":[)" + error_json("INTERNAL") + "]}}",
       "backend",
       true,
       {apply, find, result}},
      {"connection lost, nothing created",
       R"({"delays":{"ApplySubscriptionCheck":10000},"subscription":{"reject":"INTERNAL"}})",
       "transport",
       true,
       {apply, find},
       true,
       std::nullopt,
       2s},
      {"connection lost, check created",
       R"({"delays":{"ApplySubscriptionCheck":10000}})",
       "outcome:verified",
       true,
       {apply, find, result},
       true,
       std::nullopt,
       2s},
      {"check needs a new sign-in",
       R"({"subscription":{"check_status":"needs_auth"}})",
       "outcome:needs_auth",
       false,
       {apply, find, result}},
  };
  // A new Desk for each row means a new process, log and slot, so the call lists can be compared
  // in full.
  for (const auto& each : cases) {
    Desk desk(each.state, each.timeout);
    desk.host->refuse = each.host_refuses;
    auto outcome = desk.check();
    EXPECT_EQ(code(outcome), each.expected) << each.name;
    EXPECT_EQ(desk.session->pending_subscription.has_value(), each.slot_kept) << each.name;
    if (desk.session->pending_subscription) {
      // A submission that stays must still carry the key it was sent with, because that key is how
      // the daemon's operation is found again.
      EXPECT_EQ(desk.session->pending_subscription->idempotency_key, key_a) << each.name;
    }
    EXPECT_EQ(desk.operations(), each.operations) << each.name;
    const auto events = desk.events();
    ASSERT_FALSE(events.empty()) << each.name;
    // When the host refuses, the trail has a beginning but no action_end. In the other rows the
    // apply was sent, and the trail is closed whether it succeeded or failed.
    EXPECT_EQ(events.back().starts_with("action_end:"), each.closing_events) << each.name;
    EXPECT_TRUE(desk.lock_is_free()) << each.name;
  }
}

TEST(StandinSubscription, ACheckNeedingASignInEndsFailedAuthorization) {
  Desk desk(R"({"subscription":{"check_status":"needs_auth"}})");
  auto result = desk.check();
  ASSERT_TRUE(result);
  // The call itself succeeds, since a check result was read, yet the action is logged as failed.
  // The expected text is made from the typed result, so the test follows the codec rather than a
  // copied string.
  const ActionResult failed =
      control::ActionFailed{norvane_diagnostics::error::EventErrorCode::authorization};
  EXPECT_EQ(desk.events().back(), "action_end:" + json::codec::to_compact(failed));
}

TEST(StandinSubscription, ACheckClosedBeforeItIsSentReachesNothing) {
  // Closed by the close command before the hub runs: the hub refuses before anything is recorded.
  {
    Desk desk("{}");
    auto prepared = desk.prepare();
    ASSERT_TRUE(prepared);
    // With no submission in the slot, closing asks the daemon for its listing. That is the single
    // ListComputeSubscriptions expected below; the hub adds no request of its own.
    EXPECT_EQ(code(desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); })),
              "ok");
    auto result = desk.run(std::move(*prepared));
    EXPECT_EQ(code(result), "SUBSCRIPTION_CHECK_CLOSED");
    EXPECT_FALSE(desk.session->pending_subscription);
    EXPECT_TRUE(desk.host->registered.empty());
    EXPECT_EQ(desk.operations(), std::vector<std::string>{"ListComputeSubscriptions"});
    // The refusal comes after the action has begun and before anything is recorded, so no closing
    // event follows.
    EXPECT_EQ(desk.events(), std::vector<std::string>{"apply:\"begin\""});
  }
  // Closed after the registration, before the call: nothing is sent and the submission is forgotten.
  {
    Desk desk("{}");
    // The session's current flag is the one prepare gave to the check, so storing true here closes
    // the check in the middle of its registration.
    desk.host->on_register = [&desk] { desk.session->subscription_closed->store(true); };
    auto result = desk.check();
    EXPECT_EQ(code(result), "SUBSCRIPTION_CHECK_CLOSED");
    EXPECT_FALSE(desk.session->pending_subscription);
    EXPECT_TRUE(desk.operations().empty());
    // The 11 characters are the length of action_end:, so this checks the kind of the last event
    // and leaves its result open.
    EXPECT_EQ(desk.events().back().substr(0, 11), "action_end:");
  }
  // Closed while an earlier check still runs: refused as closed, the earlier one neither looked up nor
  // forgotten.
  {
    Desk desk("{}");
    auto prepared = desk.prepare();
    ASSERT_TRUE(prepared);
    // Filled after prepare, so the check was prepared with an empty slot and the hub is the first
    // to meet the earlier submission. The check's flag is then set directly, because closing
    // through the session would act on the earlier submission as well.
    desk.session->pending_subscription = operation_observation::SubmittedOperation{
        .plan_id = "compute-subscription",
        .principal_kind = norvane_application_api::protocol::PrincipalKind::desktop,
        .operation_kind = "ApplySubscriptionCheck",
        .idempotency_key = key_b,
        .accepted_digest = CanonicalDigest::from_unchecked_text(subscription_digest_b),
        .operation_id = "op-early",
        .after_sequence = 2,
        .intent = std::nullopt,
        .latest_edit_not_applied = false};
    (*prepared)->closed->store(true);
    EXPECT_EQ(code(desk.run(std::move(*prepared))), "SUBSCRIPTION_CHECK_CLOSED");
    // An empty list shows that the closed flag is looked at before the slot: an open check would
    // first have looked up the earlier key.
    EXPECT_TRUE(desk.operations().empty());
    ASSERT_TRUE(desk.session->pending_subscription);
    EXPECT_EQ(desk.session->pending_subscription->idempotency_key, key_b);
  }
}

// An earlier submission in the slot that is not this check.
TEST(StandinSubscription, AnEarlierSubmissionBlocksOnlyWhileItRunsOrHoldsAValidation) {
  struct Case {
    const char* name;
    std::string earlier_kind;
    std::string operations;  // what the daemon holds under the earlier key
    std::string expected;
    // Just the opening calls are listed, since a check that is let through goes on to its own
    // lookup and result read.
    std::vector<std::string> first_calls;
  };
  const std::string find = "FindOperationByIdempotency", result = "GetSubscriptionCheckResult",
                    apply = "ApplySubscriptionCheck";
  // A running operation blocks after the lookup alone. A finished subscription check needs its
  // result read as well: verified still holds a validation and blocks, failed does not. A finished
  // operation of another kind is let go without a result read, and so is a key the daemon does not
  // know, where the operations list is empty.
  const std::vector<Case> cases = {
      {"still running",
       "ApplySubscriptionCheck",
       operation_json(key_b, "ApplySubscriptionCheck", "op-early", "running", "checking", subscription_digest_b),
       "SUBSCRIPTION_CHECK_ACTIVE",
       {find}},
      {"finished and verified",
       "ApplySubscriptionCheck",
       operation_json(key_b, "ApplySubscriptionCheck", "op-early", "succeeded", "verified", subscription_digest_b),
       "SUBSCRIPTION_CHECK_ACTIVE",
       {find, result}},
      {"finished and failed",
       "ApplySubscriptionCheck",
       operation_json(key_b, "ApplySubscriptionCheck", "op-early", "succeeded", "failed", subscription_digest_b),
       "outcome:verified",
       {find, result, apply}},
      {"unknown to the daemon", "ApplySubscriptionCheck", "", "outcome:verified", {find, apply}},
      {"another kind, finished",
       "ApplyComputeSave",
       operation_json(key_b, "ApplyComputeSave", "op-save", "succeeded", "failed", subscription_digest_b),
       "outcome:verified",
       {find, apply}},
  };
  for (const auto& each : cases) {
    Desk desk(R"({"operations":[)" + each.operations + "]}");
    // The operation id is left out, so the earlier submission can be found by its key alone, which
    // is why each row starts with the lookup.
    desk.session->pending_subscription = operation_observation::SubmittedOperation{
        .plan_id = "compute-subscription",
        .principal_kind = norvane_application_api::protocol::PrincipalKind::desktop,
        .operation_kind = each.earlier_kind,
        .idempotency_key = key_b,
        .accepted_digest = CanonicalDigest::from_unchecked_text(subscription_digest_b),
        .operation_id = std::nullopt,
        .after_sequence = 0,
        .intent = std::nullopt,
        .latest_edit_not_applied = false};
    auto outcome = desk.check();
    EXPECT_EQ(code(outcome), each.expected) << each.name;
    auto calls = desk.operations();
    // Cuts the log to the length of the expected start. The minimum matters: resize on a shorter
    // list would pad it with empty names and blur the failure message.
    calls.resize(std::min(calls.size(), each.first_calls.size()));
    EXPECT_EQ(calls, each.first_calls) << each.name;
    ASSERT_TRUE(desk.session->pending_subscription) << each.name;
    // A blocked check must leave the earlier submission untouched under key_b. One that got
    // through has replaced it, and since these end verified, key_a is still in the slot.
    const bool blocked = !outcome;
    EXPECT_EQ(desk.session->pending_subscription->idempotency_key, blocked ? key_b : key_a) << each.name;
    if (blocked) {
      EXPECT_EQ(desk.events(), std::vector<std::string>{"apply:\"begin\""}) << each.name;
    }
  }
}

TEST(StandinSubscription, TheSameCheckRepeatedSendsTheSameKeyAgain) {
  // A check that stays running keeps its submission in the slot, which is what lets the second
  // attempt be recognised as the same one.
  Desk desk(R"({"subscription":{"apply_state":"running","check_status":"checking"}})");
  ASSERT_EQ(code(desk.check(preview(), key_a)), "outcome:checking");
  // The user checks the same candidate again; the command draws a fresh key, the session keeps the old one.
  auto again = desk.prepare(preview(), key_b);
  ASSERT_TRUE(again);
  // The preview has the same digest as the pending submission, so the key offered by the caller is
  // dropped in favour of key_a, and the daemon sees one operation instead of two.
  EXPECT_EQ((*again)->request.idempotency_key, key_a);
  ASSERT_EQ(code(desk.run(std::move(*again))), "outcome:checking");
  // The first check makes three calls, at index 0 to 2, so index 3 below is the first call of the
  // second check. It must be the apply itself, not a lookup.
  const auto applies = desk.payloads("ApplySubscriptionCheck");
  ASSERT_EQ(applies.size(), 2U);
  EXPECT_EQ(text(applies[0].at("idempotency_key")), key_a);
  EXPECT_EQ(text(applies[1].at("idempotency_key")), key_a);
  // No lookup of an earlier submission before the second apply.
  EXPECT_EQ(desk.operations().at(3), "ApplySubscriptionCheck");
  // Another preview is another check, with the fresh key.
  auto other = desk.prepare(preview(subscription_digest_b), key_b);
  ASSERT_TRUE(other);
  // A different digest makes this a new check even while the old one is pending, so the offered
  // key is used.
  EXPECT_EQ((*other)->request.idempotency_key, key_b);
}

// The user closes the check while the apply is out: the result is read and the close policy applied to it
// before the outcome is returned.
TEST(StandinSubscription, ACheckClosedWhileItRunsIsCancelledOrReleased) {
  struct Case {
    const char* name;
    std::string state;
    std::string expected;
    std::string policy_call;
  };
  // What the close does depends on the result that was read: a verified check gives up its
  // validation, a running one is cancelled. A refused release replaces an otherwise good outcome,
  // so the caller learns that the validation was not let go.
  const std::vector<Case> cases = {
      {"verified: its validation is released", "", "outcome:verified", "ReleaseSubscriptionCheck"},
      {"checking: it is cancelled", R"(,"subscription":{"apply_state":"running","check_status":"checking"})",
       "outcome:checking", "CancelOperation"},
      // The first check of a fresh stand-in is its operation 1.
      {"the release is refused: the action fails with it",
       R"(,"subscription":{"release_refuse":["validation-op-check-1"]})", "backend", "ReleaseSubscriptionCheck"},
  };
  for (const auto& each : cases) {
    const HeldApply held;
    Desk desk(held.state(each.state));
    auto prepared = desk.prepare();
    ASSERT_TRUE(prepared) << each.name;
    // The flag is shared, and this copy is taken because the check is moved into the hub and can
    // no longer be reached through prepared.
    auto flag = (*prepared)->closed;
    // The hub blocks until the apply is answered, so it needs its own thread. That thread moves
    // the check out of prepared by reference, so this one must not touch prepared again.
    auto running =
        std::async(std::launch::async, [&desk, &prepared] { return desk.run(std::move(*prepared)); });
    desk.wait_for_apply();
    // Set directly and without the lock, so the session's close does no work here and the calls
    // seen afterwards are the hub's own. The answer may be released only after this; in the other
    // order the check could finish while still open.
    flag->store(true);
    held.release();
    auto result = running.get();
    EXPECT_EQ(code(result), each.expected) << each.name;
    const auto calls = desk.operations();
    // Apply, lookup and result read come first, so the policy call makes at least four. The check
    // also guards the access at index 2.
    ASSERT_GE(calls.size(), 4U) << each.name;
    EXPECT_EQ(calls.at(2), "GetSubscriptionCheckResult") << each.name;
    EXPECT_EQ(calls.back(), each.policy_call) << each.name;
    // Release and cancel are registered with the host just like the apply, and here that
    // registration is the last one made.
    EXPECT_EQ(desk.host->registered.back(), each.policy_call) << each.name;
  }
}

TEST(StandinSubscription, AWindowClosedWhileTheCheckRunsReleasesItsValidationOnce) {
  const HeldApply held;
  Desk desk(held.state());
  auto prepared = desk.prepare();
  ASSERT_TRUE(prepared);
  auto running =
      std::async(std::launch::async, [&desk, &prepared] { return desk.run(std::move(*prepared)); });
  desk.wait_for_apply();
  // The window-close task, on the locked session, while the apply is still out.
  const auto closed = desk.locked([](session::ProductSession& s) {
    s.invalidate_confirmation();
    return s.close_subscription_check();
  });
  held.release();
  EXPECT_EQ(code(closed), "ok");
  auto result = running.get();
  EXPECT_EQ(code(result), "outcome:released");
  // Both the window's close and the returning hub have reason to release this validation. One
  // request in the log shows that they do not both do it.
  EXPECT_EQ(desk.payloads("ReleaseSubscriptionCheck").size(), 1U);
  EXPECT_FALSE(desk.session->pending_subscription);
}

TEST(StandinSubscription, ASessionReplacedOrGoneWhileTheCheckRunsIsNotSettled) {
  // Two ways to lose the session: another one in the slot, or an empty slot. They end in different
  // codes but must leave the same calls behind.
  for (const bool replaced : {true, false}) {
    const HeldApply held;
    Desk desk(held.state());
    auto prepared = desk.prepare();
    ASSERT_TRUE(prepared);
    auto running =
        std::async(std::launch::async, [&desk, &prepared] { return desk.run(std::move(*prepared)); });
    desk.wait_for_apply();
    // Works because the lock is free during the apply. The hub therefore has to look at the slot
    // again once the answer arrives, instead of relying on the session it started with.
    desk.locked([&](session::ProductSession&) {
      if (replaced) {
        desk.session.emplace(desk.new_session());
      } else {
        desk.session.reset();
      }
      return 0;
    });
    held.release();
    EXPECT_EQ(code(running.get()), replaced ? "CONFIRMATION_STALE" : "RESIDENT_UNAVAILABLE");
    // The apply stands alone: no lookup and no result read is made on behalf of a session that did
    // not start the check. The action was sent, though, so its trail is still closed below.
    EXPECT_EQ(desk.operations(), std::vector<std::string>{"ApplySubscriptionCheck"});
    EXPECT_EQ(desk.events().back().substr(0, 11), "action_end:");
  }
}

// ----- closing a check -----

TEST(StandinSubscription, ClosingWithoutAKnownCheckReleasesListedValidationsUntilOneIsRefused) {
  // Four candidates are listed: v1, one without a validation, v2 and v3. The candidate without one
  // is passed over, v1 is released, v2 is refused, and v3 is not tried after that.
  Desk desk(listing_state(listed_candidate(validation_json("v1")) + "," + listed_candidate("null") + "," +
                              listed_candidate(validation_json("v2")) + "," + listed_candidate(validation_json("v3")),
                          R"(,"subscription":{"release_refuse":["v2"]})"));
  // Copied before the close, because starting a new interaction gives the session a different
  // flag.
  auto flag = desk.session->subscription_closed;
  auto closed = desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); });
  EXPECT_EQ(code(closed), "backend");
  EXPECT_TRUE(flag->load());
  const auto released = desk.payloads("ReleaseSubscriptionCheck");
  // The refused release counts too, since it did reach the daemon; the list would be three long if
  // closing went on past the refusal.
  ASSERT_EQ(released.size(), 2U);
  EXPECT_EQ(text(released[0].at("validation_ref")), "v1");
  EXPECT_EQ(text(released[1].at("validation_ref")), "v2");
  EXPECT_EQ(desk.host->registered,
            (std::vector<std::string>{"ReleaseSubscriptionCheck", "ReleaseSubscriptionCheck"}));
  // A new check starts a new interaction.
  auto fresh = desk.locked([](session::ProductSession& s) { return s.resume_subscription_interaction(); });
  EXPECT_FALSE(fresh->load());
  // A new object rather than the old one set back to false: a check still holding the old flag
  // stays closed.
  EXPECT_NE(fresh, flag);
}

TEST(StandinSubscription, ClosingWithNothingHeldListsOnce) {
  Desk desk(listing_state(listed_candidate("null")));
  EXPECT_EQ(code(desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); })), "ok");
  // One listing and nothing more shows that a candidate without a validation causes no release and
  // no second look.
  EXPECT_EQ(desk.operations(), std::vector<std::string>{"ListComputeSubscriptions"});
}

TEST(StandinSubscription, ClosingARunningCheckTwiceCancelsItUnderOneKey) {
  Desk desk(R"({"subscription":{"apply_state":"running","check_status":"checking"}})");
  ASSERT_EQ(code(desk.check()), "outcome:checking");
  // Closing twice stands for a repeated close while the daemon still reports the check as running.
  for (int close = 0; close < 2; ++close) {
    EXPECT_EQ(code(desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); })),
              "ok");
  }
  const auto cancels = desk.payloads("CancelOperation");
  ASSERT_EQ(cancels.size(), 2U);
  // The whole payloads are equal, key included, so the second close repeats the first request and
  // does not ask for a second cancellation.
  EXPECT_EQ(cancels[0], cancels[1]);
  EXPECT_EQ(text(cancels[0].at("operation_id")), *desk.session->pending_subscription->operation_id);
  EXPECT_EQ(cancels[0].at("idempotency_key").as_string().size(), 64U);
  const auto calls = desk.operations();
  // Each cancel is accompanied by its own read of the service status, so two closes make two
  // reads.
  EXPECT_EQ(std::count(calls.begin(), calls.end(), "GetClientServiceStatus"), 2);
  // Cancelling does not forget the check; a later read that sees it ended does.
  EXPECT_TRUE(desk.session->subscription_cancel);
}

// The close policy on the result of the check the session knows.
TEST(StandinSubscription, TheClosePolicyByTheChecksResult) {
  struct Case {
    const char* name;
    std::string result;  // the data every result read answers
    std::vector<std::string> after_read;
  };
  // The id is op-known, the same as the operation stored under key_a below, so the result read
  // belongs to the check that the lookup found.
  const std::string approval =
      R"("approval_operation":{"operation_id":"op-known","state":"succeeded","sequence":4,"cancellable":false})";
  const std::string candidate = R"("candidate":{"candidate_ref":"c","candidate_revision":1})";
  // Closing releases a validation only where nothing else has a claim on it. One used by a save or
  // marked as retained is left alone, and a failed check without one has nothing to release. Of
  // these four rows, only the failed check that still holds a validation leads to further calls.
  const std::vector<Case> cases = {
      {"a save used the validation",
       "{" + candidate + "," + approval +
           R"(,"status":"verified","save_operation":{"operation_id":"op-save","state":"succeeded","sequence":1,"cancellable":false},"validation":)" +
           validation_json("v-known", "op-known") + "}",
       {}},
      {"retained",
       "{" + candidate + "," + approval + R"(,"status":"retained","validation":)" +
           validation_json("v-known", "op-known") + "}",
       {}},
      {"failed with a validation",
       "{" + candidate + "," + approval + R"(,"status":"failed","validation":)" +
           validation_json("v-known", "op-known") + "}",
       // The ended check is forgotten by the read, before its validation is let go.
       {"GetClientServiceStatus", "ReleaseSubscriptionCheck"}},
      {"failed without one", "{" + candidate + "," + approval + R"(,"status":"failed"})", {}},
  };
  for (const auto& each : cases) {
    Desk desk(R"({"data":{"GetSubscriptionCheckResult":)" + each.result + R"(},"operations":[)" +
              operation_json(key_a, "ApplySubscriptionCheck", "op-known", "succeeded", std::nullopt) + "]}");
    // The slot is filled by hand with just a key, so closing must first find the operation and
    // then read its result. These two calls open each row's expected list.
    desk.session->pending_subscription = operation_observation::SubmittedOperation{
        .plan_id = "compute-subscription",
        .principal_kind = norvane_application_api::protocol::PrincipalKind::desktop,
        .operation_kind = "ApplySubscriptionCheck",
        .idempotency_key = key_a,
        .accepted_digest = CanonicalDigest::from_unchecked_text(subscription_digest_a),
        .operation_id = std::nullopt,
        .after_sequence = 0,
        .intent = std::nullopt,
        .latest_edit_not_applied = false};
    EXPECT_EQ(code(desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); })),
              "ok")
        << each.name;
    std::vector<std::string> expected{"FindOperationByIdempotency", "GetSubscriptionCheckResult"};
    expected.insert(expected.end(), each.after_read.begin(), each.after_read.end());
    EXPECT_EQ(desk.operations(), expected) << each.name;
  }
}

TEST(StandinSubscription, AValidationOfBadShapeIsRefusedBeforeAnyCall) {
  // The four rows are a blank reference, a revision of 0, a blank operation id, and a reference
  // made of an ideographic space and a no-break space.
  const std::vector<std::string> validations = {
      R"({"approval_operation":{"operation_id":"op","state":"s","sequence":1,"cancellable":false},"validation_ref":"  ","validation_revision":1})",
      R"({"approval_operation":{"operation_id":"op","state":"s","sequence":1,"cancellable":false},"validation_ref":"v","validation_revision":0})",
      R"({"approval_operation":{"operation_id":" ","state":"s","sequence":1,"cancellable":false},"validation_ref":"v","validation_revision":1})",
      // Blank is Unicode white space, not only ASCII.
      R"({"approval_operation":{"operation_id":"op","state":"s","sequence":1,"cancellable":false},"validation_ref":"\u3000\u00a0","validation_revision":1})",
  };
  Desk desk("{}");
  for (const auto& text : validations) {
    auto validation = json::codec::from_value<subscription::ComputeValidationRefV2>(json::parse(text).value());
    // These all decode without error, so the refusal further down comes from the release itself
    // and not from the JSON reader.
    ASSERT_TRUE(validation) << text;
    auto released = desk.locked(
        [&](session::ProductSession& s) { return s.release_subscription_validation(std::move(*validation)); });
    ASSERT_FALSE(released) << text;
    EXPECT_EQ(*released.error().native_code(), "REQUEST_INVALID") << text;
  }
  // One desk serves all rows, so this covers the four together. The registrations are empty too: a
  // bad reference is turned away before the host is asked for a grant.
  EXPECT_TRUE(desk.operations().empty());
  EXPECT_TRUE(desk.host->registered.empty());
}

// The stand-in's answer to a release reads as the whole result: the released check, no validation left.
TEST(StandinSubscription, AReleaseAnswersTheTypedResult) {
  Desk desk("{}");
  const std::string text =
      R"({"approval_operation":{"operation_id":"op-gone","state":"succeeded","sequence":3,"cancellable":false},"validation_ref":"v","validation_revision":1})";
  auto validation = json::codec::from_value<subscription::ComputeValidationRefV2>(json::parse(text).value());
  ASSERT_TRUE(validation);
  auto released = desk.locked(
      [&](session::ProductSession& s) { return s.release_subscription_validation(std::move(*validation)); });
  ASSERT_TRUE(released);
  EXPECT_EQ(released->status, subscription::ComputeSubscriptionCheckStatusV2::released);
  EXPECT_EQ(released->approval_operation.operation_id, "op-gone");
  // The test supplies no candidate, so this value comes from the answer, whereas op-gone is the id
  // sent in the request.
  EXPECT_EQ(released->candidate.candidate_ref, "candidate/subscription");
  EXPECT_FALSE(released->validation);
  EXPECT_FALSE(released->save_operation);
  // The service status is read before the release, the same pair of calls that closing a failed
  // check makes.
  EXPECT_EQ(desk.operations(), (std::vector<std::string>{"GetClientServiceStatus", "ReleaseSubscriptionCheck"}));
}

// A listing the client cannot read fails the call itself; a validation that reads but is no usable reference
// could not be released either. Neither releases anything.
TEST(StandinSubscription, AnUnreadableValidationIsRefusedBeforeAnyRelease) {
  struct Case {
    std::string state;
    std::string_view code;
  };
  // The first row has an array where a validation object belongs, and the second a candidate that
  // lacks its other members; both fail while the listing is decoded. The third decodes, but its
  // blank reference is refused before a release is built.
  const Case cases[] = {
      {listing_state(listed_candidate(
           R"([{"operation_id":"op","state":"s","sequence":1,"cancellable":false},"v"])")),
       "transport"},
      {listing_state(R"({"validation":)" + validation_json("v1") + "}"), "transport"},
      {listing_state(listed_candidate(validation_json(" "))), "REQUEST_INVALID"},
  };
  for (const auto& each : cases) {
    Desk desk(each.state);
    EXPECT_EQ(code(desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); })),
              each.code)
        << each.state;
    // The listing is the one call in all three rows, so whichever way the validation is unusable,
    // no release goes out.
    EXPECT_EQ(desk.operations(), std::vector<std::string>{"ListComputeSubscriptions"});
    EXPECT_TRUE(desk.host->registered.empty());
  }
}

TEST(StandinSubscription, ClosingWhileTheResidentIsDownStillClosesTheInteraction) {
  Desk desk("{}");
  // Taken first so the test can watch the very flag that a check prepared earlier would hold.
  auto flag = desk.session->subscription_closed;
  desk.process.reset();
  auto closed = desk.locked([](session::ProductSession& s) { return s.close_subscription_check(); });
  EXPECT_EQ(code(closed), "transport");
  // The close reports the lost connection, yet the flag is set all the same. A check that has not
  // been sent is therefore stopped even when the daemon cannot be reached.
  EXPECT_TRUE(flag->load());
}

}  // namespace
}  // namespace norvane_product_session::commands
