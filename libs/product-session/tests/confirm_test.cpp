/*
 * Runs prepared confirmations through confirm() and checks the answer, the diagnostic trail, the
 * operations sent to the daemon and what the session remembers afterwards. A confirmation takes
 * the session's gate when it is built, the window passes its dialog to a scripted page on another
 * thread, and the page's answer decides whether anything is sent. Two separate clocks age the gate
 * and the dialog. Model saves are settled from the daemon's reply or, where that doesn't tell,
 * from a lookup by idempotency key; agent checks are settled by comparing the proof in the reply
 * with the scope asked for.
 */
#include "norvane/product_session/commands/confirm.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <future>
#include <mutex>
#include <semaphore>
#include <thread>
#include <vector>

#include "captured_diagnostics.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "session_test_support.hpp"
#include "watched_clock.hpp"

namespace norvane_product_session::commands {
namespace {

namespace control = norvane_diagnostics::event::control;
namespace protocol = norvane_application_api::protocol;
using namespace std::chrono_literals;
using norvane_diagnostics::clock::ManualClock;
using session::ProductSession;
using testing::data_reply;
using testing::envelope;
using testing::error_reply;

const std::string digest_a = "sha256:" + std::string(64, 'a');
// Every save built here uses this key, which is also the key of its entry in pending_model_inputs.
// Two saves in one session therefore meet in the same entry.
const std::string save_key(64, 'k');

// Without a view the operation is null, which is how the daemon says that it knows no operation
// under the key.
std::string lookup_json(std::optional<std::string> view) {
  return R"({"operation":)" + view.value_or("null") + R"(,"digest_matches":true})";
}
// The sequence is 3, lower than the 5 in accepted_reply. A test that needs a view newer than the
// accepted apply has to raise it.
std::string view_json(std::string_view id, std::string_view state) {
  return R"({"operation_id":")" + std::string(id) + R"(","state":")" + std::string(state) +
         R"(","sequence":3,"cancellable":false,"accepted_digest":")" + digest_a + R"(","safe_error_code":null})";
}
// Id and state appear twice, in the data and in the operation reference, and are kept equal so
// that it doesn't matter which of them the settlement reads.
testing::MachineEnvelope accepted_reply(std::string_view id, std::string_view state) {
  return envelope(R"({"schema_version":{"major":2,"minor":0},"status":"accepted","data":{"operation_id":")" +
                  std::string(id) + R"(","accepted_digest":")" + digest_a + R"(","state":")" + std::string(state) +
                  R"("},"operation":{"operation_id":")" + std::string(id) + R"(","state":")" + std::string(state) +
                  R"(","sequence":5,"cancellable":true}})");
}

// A desktop with one window, an in-process daemon, a recording host and a captured diagnostic log.
struct Hub {
  // Clock, daemon and host come before the session because its initializer uses them. They are
  // shared pointers, so tests can still inspect them once the session has been reset.
  std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  std::shared_ptr<testing::FakeHost> host = std::make_shared<testing::FakeHost>();
  // Starts at 1, which means free. It is the lock around the session, not the confirmation gate
  // inside it.
  std::binary_semaphore gate{1};
  // Optional so that a test can end the session with reset() and look at what its destruction
  // releases.
  std::optional<ProductSession> session{std::in_place, testing::client_of(daemon), host, clock};
  // Starts at the 3 that run() passes to confirm(). Raising it makes the two differ, which is how
  // a window's expiry shows up while a dialog is waiting.
  std::atomic<std::uint64_t> expiry{3};
  // The dialog has a clock of its own: ageing the gate must not also time the dialog out under the answer.
  std::shared_ptr<testing::WatchedClock> dialog_clock = std::make_shared<testing::WatchedClock>();
  web_confirmation::ConfirmationBroker broker{dialog_clock};
  // Atomic because a page thread may clear it while the thread inside confirm() reads it.
  std::atomic<bool> visible{true};
  norvane_client_core::testing::CapturedDiagnostics captured;
  // What the page does with a request: answer it (true / false) or leave it.
  std::function<void(const web_confirmation::WebConfirmationRequest&)> page;

  confirmation::SessionScope scope() { return testing::gated_scope(gate, session, expiry, captured.context().handle()); }
  context::ClientContext window() {
    return context::ClientContext("main", broker, [] { return true; }, [this] { return visible.load(); },
                                  [this](const web_confirmation::WebConfirmationRequest& request)
                                      -> std::expected<void, std::string> {
                                    // The page runs on its own thread, so this callback returns
                                    // without waiting for the answer. With no page set the request
                                    // is left unanswered.
                                    if (page) on_page_thread([this, request] { page(request); });
                                    return {};
                                  });
  }
  void answers(bool accepted) {
    page = [this, accepted](const web_confirmation::WebConfirmationRequest& request) {
      (void)broker.resolve("main", request.confirmation_id, accepted);
    };
  }
  // Takes the session's only permit. A new one can be had once the confirmation holding the last
  // has gone.
  confirmation::ConfirmationPermit open_gate() { return session->confirmation.begin().value(); }

  // Pass false for dialog to apply without asking the page. The inputs are the candidate
  // references that the session remembers under save_key until the save is settled.
  std::unique_ptr<session::ModelSaveConfirmation> model_save(
      bool dialog = true,
      std::vector<norvane_application_api::compute_change::ComputeCandidateRefV2> inputs = {
          {"candidate/native/" + std::string(64, '1'), 1}}) {
    norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request;
    request.accept_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(digest_a);
    request.expected_revisions = {12, {}};
    request.idempotency_key = save_key;
    // Building the confirmation opens the gate, so a test that wants to age the gate or compare
    // generations must build it before doing either.
    return std::unique_ptr<session::ModelSaveConfirmation>(
        new session::ModelSaveConfirmation{.request = std::move(request),
                                           .candidate_references = std::move(inputs),
                                           .language = "en",
                                           .message = "Save the connection?",
                                           .permit = open_gate(),
                                           .requires_confirmation = dialog});
  }
  std::unique_ptr<session::AgentCheckConfirmation> agent_check(protocol::AgentCheckScopeV1 scope) {
    protocol::AgentCheckRequestV1 request;
    request.agent_id = "codex";
    request.scope = scope;
    // Only the live scope calls models and needs a target. Its revision 7 and the models "a" and
    // "b" are what the passing live reply in the proof table repeats.
    if (scope == protocol::AgentCheckScopeV1::live) {
      request.allow_model_call = true;
      request.target = protocol::AgentModelCheckTargetV2{
          "ctx", norvane_domain::agent_vocabulary::AgentModelSurfaceV2::codex_cli, {7}, {"a", "b"}};
    }
    // Taken after the live fields are filled in, so that it covers them, and before the request is
    // moved from below.
    auto digest = protocol::digest(request);
    return std::unique_ptr<session::AgentCheckConfirmation>(new session::AgentCheckConfirmation{
        .request = std::move(request),
        .digest = std::move(digest),
        .permit = open_gate(),
        .revisions = {.target = 4, .dependencies = {}},
        .english = false});
  }
  // The 3 equals the initial expiry, so the confirmation is current unless a test raises the
  // counter.
  std::expected<NativeOutcome, failure::DesktopFailure> run(NativeConfirmation pending, ActionOperation operation) {
    return confirm(std::move(pending), window(), scope(), 3, operation);
  }

  // The action's trail as "kind:phase[:detail]".
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    for (const auto& record : captured.records()) {
      const auto& event = record.event;
      auto text = [](const auto& value) { return norvane_domain::json::codec::to_compact(value); };
      if (const auto* c = std::get_if<control::ConfirmationEvent>(&event)) {
        names.push_back("confirmation:" + text(c->phase) + (c->accepted ? ":" + text(*c->accepted) : ""));
      } else if (const auto* a = std::get_if<control::ApplyEvent>(&event)) {
        names.push_back("apply:" + text(a->phase) + (a->result ? ":" + text(*a->result) : ""));
      } else if (const auto* e = std::get_if<control::ActionEnd>(&event)) {
        names.push_back("action_end:" + text(e->result));
      }
    }
    return names;
  }
  // A failure without a native code is given as its full compact text, so that a failed assertion
  // shows what really came back.
  std::string code(const std::expected<NativeOutcome, failure::DesktopFailure>& result) {
    if (result) return "outcome";
    const auto* native = result.error().native_code();
    return native ? *native : result.error().to_compact();
  }
  // Tries without waiting, so a lock that confirm() kept gives false rather than a hang. A lock it
  // obtains is given back at once.
  bool lock_is_free() {
    if (!gate.try_acquire()) return false;
    gate.release();
    return true;
  }
  // Each answer of the page runs on a thread of its own. Declared last, they are joined before anything they
  // use goes, however the test that asked ended.
  std::mutex pages_mutex;
  std::vector<std::jthread> pages;
  void on_page_thread(std::function<void()> answer) {
    std::lock_guard lock(pages_mutex);
    pages.emplace_back(std::move(answer));
  }
};

TEST(ConfirmHub, AHiddenWindowExpiresTheConfirmationWithoutADialog) {
  Hub hub;
  hub.visible = false;
  auto save = hub.model_save();
  // Read after the save has opened the gate, so that a difference found later comes from the run
  // itself.
  const auto next = hub.session->confirmation.next_generation();
  auto result = hub.run(std::move(save), control::ActionOperation::model_save);
  EXPECT_EQ(hub.code(result), "CONFIRMATION_STALE");
  // No "shown" and no "result": visibility is checked before the page is asked, and the action
  // ends as stale rather than as declined.
  EXPECT_EQ(hub.events(), (std::vector<std::string>{"confirmation:\"expired\"", "action_end:\"stale\""}));
  EXPECT_FALSE(hub.session->confirmation.is_open());
  EXPECT_NE(hub.session->confirmation.next_generation(), next);  // invalidated by the hub
  EXPECT_TRUE(hub.daemon->operations().empty());
  EXPECT_TRUE(hub.lock_is_free());
}

TEST(ConfirmHub, AWindowClosedDuringTheDialogEndsTheWaitAtOnceAndIsStale) {
  Hub hub;
  hub.page = [&hub](const web_confirmation::WebConfirmationRequest&) {
    // Hiding the window and raising the expiry come before the cancel, which wakes the waiting
    // hub. In the other order the hub could wake, still find the window visible and take the
    // cancel for a plain decline.
    hub.visible = false;
    hub.expiry.fetch_add(1);
    hub.broker.cancel_context("main");
  };
  auto save = hub.model_save();
  const auto next = hub.session->confirmation.next_generation();
  auto result = hub.run(std::move(save), control::ActionOperation::model_save);
  EXPECT_EQ(hub.code(result), "CONFIRMATION_STALE");
  // The cancelled wait first counts as an answer of false. The check that follows turns it into
  // "expired", which is why the code is CONFIRMATION_STALE and not MODEL_SAVE_CANCELLED.
  EXPECT_EQ(hub.events(), (std::vector<std::string>{"confirmation:\"shown\"", "confirmation:\"result\":false",
                                                    "confirmation:\"expired\"", "action_end:\"stale\""}));
  // The expiry's own task invalidates the session, not the hub.
  EXPECT_EQ(hub.session->confirmation.next_generation(), next);
}

TEST(ConfirmHub, AnUnansweredDialogExpiresAfterSixtySeconds) {
  Hub hub;
  hub.page = [&hub](const web_confirmation::WebConfirmationRequest&) {
    // Once the dialog's waiter has taken its deadline.
    EXPECT_TRUE(hub.dialog_clock->wait_until_read(1));
    // One second past the limit, on the dialog's clock alone. The gate's clock stands still, so
    // the timeout reads as a cancelled save and not as CONFIRMATION_EXPIRED.
    hub.dialog_clock->advance(61s);
  };
  auto result = hub.run(hub.model_save(), control::ActionOperation::model_save);
  EXPECT_EQ(hub.code(result), "MODEL_SAVE_CANCELLED");
  EXPECT_TRUE(hub.daemon->operations().empty());
}

TEST(ModelSave, ADeclineRecordsAndSendsNothing) {
  Hub hub;
  hub.answers(false);
  auto result = hub.run(hub.model_save(), control::ActionOperation::model_save);
  EXPECT_EQ(hub.code(result), "MODEL_SAVE_CANCELLED");
  // The submission is remembered only after an acceptance, so a decline leaves neither an
  // operation to look up nor inputs to release.
  EXPECT_FALSE(hub.session->pending);
  EXPECT_TRUE(hub.session->pending_model_inputs.empty());
  EXPECT_TRUE(hub.daemon->operations().empty());
  // The trail holds an apply that begins and ends although nothing was sent: a declined save is
  // recorded as a failed action, whereas a declined agent check ends as denied.
  EXPECT_EQ(hub.events(),
            (std::vector<std::string>{"confirmation:\"shown\"", "confirmation:\"result\":false", "apply:\"begin\"",
                                      "apply:\"end\":{\"failed\":{\"code\":\"external_error\"}}",
                                      "action_end:{\"failed\":{\"code\":\"external_error\"}}"}));
}

TEST(ModelSave, AnAcceptanceAfterSixtyOneSecondsIsExpiredAndSendsNothing) {
  Hub hub;
  auto save = hub.model_save();
  hub.page = [&hub](const web_confirmation::WebConfirmationRequest& request) {
    // The clock moves before the answer is given, so the acceptance arrives at a gate 61 seconds
    // old. The dialog's own clock hasn't moved, so the answer itself still counts.
    hub.clock->advance(61s);
    (void)hub.broker.resolve("main", request.confirmation_id, true);
  };
  EXPECT_EQ(hub.code(hub.run(std::move(save), control::ActionOperation::model_save)), "CONFIRMATION_EXPIRED");
  EXPECT_TRUE(hub.daemon->operations().empty());
}

TEST(ModelSave, AnAcceptanceAtExactlySixtySecondsStillApplies) {
  Hub hub;
  auto save = hub.model_save();
  hub.page = [&hub](const web_confirmation::WebConfirmationRequest& request) {
    // The limit is inclusive: at exactly 60 seconds the permit still holds, at 61 it doesn't.
    hub.clock->advance(60s);
    (void)hub.broker.resolve("main", request.confirmation_id, true);
  };
  hub.daemon->answer("ApplyComputeSave", accepted_reply("op-1", "succeeded"));
  auto result = hub.run(std::move(save), control::ActionOperation::model_save);
  ASSERT_TRUE(result) << hub.code(result);
  EXPECT_EQ(hub.daemon->operations(), std::vector<std::string>{"ApplyComputeSave"});
}

// Each row: what the daemon answers to the apply and to the lookup, and what the action comes to.
TEST(ModelSave, EveryRowOfTheSettlementTable) {
  struct Case {
    const char* name;
    std::optional<testing::MachineEnvelope> reply;  // none: the transport fails
    std::vector<std::string> lookups;
    std::string expected;  // "outcome:<state>" or the failure's code
    bool pending_kept;
    bool inputs_kept;
  };
  // The pending entry goes only when the daemon refuses without naming an operation, because then
  // nothing can have started. After a transport failure the save may have gone through, so the
  // entry stays even if the lookup finds nothing. Inputs are kept while the operation runs or its
  // fate is unknown, and released once it has stopped, which includes needs_attention and
  // rolled_back.
  const std::vector<Case> cases = {
      {"succeeded", accepted_reply("op-1", "succeeded"), {}, "outcome:succeeded", true, false},
      {"still running", accepted_reply("op-1", "running"), {}, "outcome:running", true, true},
      {"needs attention", accepted_reply("op-1", "needs_attention"), {}, "outcome:needs_attention", true, false},
      {"rolled back", accepted_reply("op-1", "rolled_back"), {}, "outcome:rolled_back", true, false},
      {"refused without an operation", error_reply("REVISION_CONFLICT", "conflict"), {}, "backend", false, false},
      {"neither reference nor error, found", data_reply(R"({"operation_id":"op-2","accepted_digest":")" + digest_a + R"(","state":"running"})"),
       {lookup_json(view_json("op-2", "running"))}, "outcome:running", true, true},
      {"neither reference nor error, not found",
       envelope(R"({"schema_version":{"major":2,"minor":0},"status":"accepted"})"), {lookup_json(std::nullopt)},
       "RESPONSE_OPERATION_MISSING", true, true},
      {"transport failure, found finished", std::nullopt, {lookup_json(view_json("op-3", "succeeded"))},
       "outcome:succeeded", true, false},
      {"transport failure, nothing found", std::nullopt, {lookup_json(std::nullopt)}, "transport", true, true},
  };
  for (const auto& each : cases) {
    Hub hub;
    hub.answers(true);
    // With no reply scripted the apply fails in transport, which is what sends the settlement to
    // the lookup.
    if (each.reply) hub.daemon->answer("ApplyComputeSave", *each.reply);
    for (const auto& lookup : each.lookups) hub.daemon->answer("FindOperationByIdempotency", data_reply(lookup));
    // Read before the run. An outcome must raise the generation by exactly one, whether it came
    // from the reply or from the lookup; the failing rows don't check it.
    const auto observation = hub.session->observation.generation;
    auto result = hub.run(hub.model_save(), control::ActionOperation::model_save);
    std::string got;
    if (result) {
      got = "outcome:" + std::get<ModelSaveAccepted>(*result).result.state;
    } else if (const auto* native = result.error().native_code()) {
      got = *native;
    } else {
      // Anything that is neither a native code nor a backend refusal is counted as transport here.
      got = std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
    }
    EXPECT_EQ(got, each.expected) << each.name;
    EXPECT_EQ(hub.session->pending.has_value(), each.pending_kept) << each.name;
    EXPECT_EQ(hub.session->pending_model_inputs.contains(save_key), each.inputs_kept) << each.name;
    if (result) {
      EXPECT_EQ(hub.session->observation.generation, observation + 1) << each.name;
    }
    // The apply has to come first: a lookup sent before it would find nothing and say nothing
    // about this save.
    EXPECT_EQ(hub.daemon->operations().at(0), "ApplyComputeSave") << each.name;
    EXPECT_TRUE(hub.lock_is_free()) << each.name;
  }
}

TEST(ModelSave, ASucceededSaveReleasesItsInputsAndEndsApplied) {
  Hub hub;
  hub.answers(true);
  hub.daemon->answer("ApplyComputeSave", accepted_reply("op-1", "succeeded"));
  auto result = hub.run(hub.model_save(), control::ActionOperation::model_save);
  ASSERT_TRUE(result);
  EXPECT_FALSE(hub.session->pending_model_inputs.contains(save_key));
  EXPECT_EQ(hub.events(), (std::vector<std::string>{"confirmation:\"shown\"", "confirmation:\"result\":true",
                                                    "apply:\"begin\"", "apply:\"end\":\"applied\"",
                                                    "action_end:\"applied\""}));
  // Releasing the inputs doesn't clear the pending operation, which remains with its id after it
  // has succeeded.
  EXPECT_EQ(hub.session->pending->operation_id, "op-1");
}

// The save went through: a release the host refuses leaves it accepted, with the entry and the authority's
// registration kept until a lookup that sees the operation ended releases them.
TEST(ModelSave, ARefusedReleaseAfterASucceededSaveStillAnswersAccepted) {
  Hub hub;
  hub.answers(true);
  const norvane_application_api::compute_change::ComputeCandidateRefV2 input{"candidate/native/a", 1};
  // Registered with the authority as well, so that the test can see both records of the input: the
  // session's list and the authority's registration.
  ASSERT_TRUE(hub.session->authority->register_input(input, authority::SecretText("secret")));
  hub.host->refuse_release = true;
  hub.daemon->answer("ApplyComputeSave", accepted_reply("op-1", "succeeded"));
  auto result = hub.run(hub.model_save(true, {input}), control::ActionOperation::model_save);
  ASSERT_TRUE(result) << hub.code(result);
  EXPECT_EQ(std::get<ModelSaveAccepted>(*result).operation.operation_id, "op-1");
  // The release was tried once and refused. The host records the attempt all the same, so this
  // list counts attempts, not successes.
  EXPECT_EQ(hub.host->released, std::vector<std::string>{"candidate/native/a"});
  EXPECT_EQ(hub.session->pending_model_inputs.at(save_key), std::vector{input});
  EXPECT_EQ(hub.session->authority->inputs_for_testing(), std::vector{input});
  EXPECT_EQ(hub.events().back(), "action_end:\"applied\"");

  hub.host->refuse_release = false;
  std::string later = view_json("op-1", "succeeded");
  // The text replaced, "sequence":3 with its quotes, is 12 characters long. The new 6 lies above
  // the 5 of the accepted reply, which makes this view the newer one.
  later.replace(later.find(R"("sequence":3)"), 12, R"("sequence":6)");
  hub.daemon->answer("FindOperationByIdempotency", data_reply(lookup_json(later)));
  auto seen = hub.session->find_pending();
  // Two checks in one: the lookup must succeed and it must have found an operation. The message
  // tells the two cases apart.
  ASSERT_TRUE(seen && *seen) << (seen ? "none" : seen.error().to_compact());
  // The second entry is the retry set off by the lookup. Only after it succeeds do the list and
  // the registration disappear.
  EXPECT_EQ(hub.host->released, (std::vector<std::string>{"candidate/native/a", "candidate/native/a"}));
  EXPECT_FALSE(hub.session->pending_model_inputs.contains(save_key));
  EXPECT_TRUE(hub.session->authority->inputs_for_testing().empty());
}

// A second save under the same key replaces the first one's list without releasing it; the session's
// authority still holds the first list's inputs and releases them when the session ends.
TEST(ModelSave, ASecondSaveUnderTheKeyReplacesTheListAndTheSessionEndReleasesTheFirst) {
  Hub hub;
  const norvane_application_api::compute_change::ComputeCandidateRefV2 first{"candidate/native/first", 1};
  const norvane_application_api::compute_change::ComputeCandidateRefV2 second{"candidate/native/second", 1};
  ASSERT_TRUE(hub.session->authority->register_input(first, authority::SecretText("one")));
  ASSERT_TRUE(hub.session->authority->register_input(second, authority::SecretText("two")));
  for (const auto& input : {first, second}) {
    hub.daemon->answer("ApplyComputeSave", accepted_reply("op-1", "running"));
    // No dialog, since no page is set to answer one. The confirmation is used up by the run, which
    // frees the gate for the save of the next round.
    auto result = hub.run(hub.model_save(false, {input}), control::ActionOperation::model_save);
    ASSERT_TRUE(result) << hub.code(result);
    // In the second round the entry holds only the second input: the list is replaced, not
    // extended.
    EXPECT_EQ(hub.session->pending_model_inputs.at(save_key), std::vector{input});
  }
  EXPECT_TRUE(hub.host->released.empty());
  // Ends the session while the hub keeps the host alive. Both inputs must now be released, also
  // the first, which is no longer in any pending list.
  hub.session.reset();
  EXPECT_EQ(hub.host->released,
            (std::vector<std::string>{"candidate/native/first", "candidate/native/second"}));
}

TEST(ActionTrail, EndCountsWholeMillisecondsOnTheActionsClock) {
  Hub hub;
  auto diagnostics = ActionDiagnostics::begin(hub.captured.context().handle(), control::ActionOperation::rename,
                                              *hub.clock);
  // This is 2345.999999 milliseconds. The expected 2345 shows that the fraction is cut off and not
  // rounded up.
  hub.clock->advance(2s + 345'999'999ns);
  diagnostics.end(control::ActionDenied{}, diagnostics.token(std::nullopt));
  const auto records = hub.captured.records();
  ASSERT_EQ(records.size(), 1U);
  const auto& end = std::get<control::ActionEnd>(records[0].event);
  EXPECT_EQ(end.elapsed_ms, 2345U);
  EXPECT_EQ(end.operation, control::ActionOperation::rename);
  EXPECT_EQ(end.operation_token, std::nullopt);
}

TEST(AgentCheck, ADeclinedLiveCheckRegistersAndSendsNothing) {
  Hub hub;
  hub.answers(false);
  auto result = hub.run(hub.agent_check(protocol::AgentCheckScopeV1::live), control::ActionOperation::agent_check);
  // Unlike a declined save, a declined check is a successful result whose completion says that it
  // wasn't accepted. It has no state and both counts are 0.
  ASSERT_TRUE(result);
  EXPECT_EQ(std::get<AgentCheckCompletion>(*result), (AgentCheckCompletion{false, "live", false, std::nullopt, 0, 0}));
  // Registration with the host comes after the answer, so a decline leaves nothing there to take
  // back.
  EXPECT_TRUE(hub.host->registered.empty());
  EXPECT_TRUE(hub.daemon->operations().empty());
  EXPECT_EQ(hub.events().back(), "action_end:\"denied\"");
}

TEST(AgentCheck, EveryRowOfTheProofTable) {
  using Scope = protocol::AgentCheckScopeV1;
  struct Case {
    const char* name;
    Scope scope;
    std::optional<testing::MachineEnvelope> reply;
    std::string expected;  // "passed:<scope>" or the failure's code
  };
  // Serves two scopes. A configuration check is proven by an answer that names
  // native_authentication, while an answer naming configuration itself is refused as invalid.
  const std::string native_ok = R"({"scope":"native_authentication","native_authentication":"proven","model_verified":false})";
  // A proof is taken only if it is complete and fits the scope: leaving out model_verified,
  // reporting a model call during a collaboration check or omitting the live counts each gives
  // RESPONSE_DATA_INVALID. The passing live reply repeats the request's target: revision 7, models
  // "a" and "b", and 2 calls for 2 models.
  const std::vector<Case> cases = {
      {"configuration proven by native authentication", Scope::configuration, data_reply(native_ok),
       "passed:configuration"},
      {"native authentication", Scope::native_authentication, data_reply(native_ok), "passed:native_authentication"},
      {"configuration with another scope", Scope::configuration,
       data_reply(R"({"scope":"configuration","native_authentication":"proven","model_verified":false})"),
       "RESPONSE_DATA_INVALID"},
      {"native without model_verified", Scope::native_authentication,
       data_reply(R"({"scope":"native_authentication","native_authentication":"proven"})"), "RESPONSE_DATA_INVALID"},
      {"collaboration proven", Scope::collaboration,
       data_reply(R"({"scope":"collaboration","skill_loading":"proven","trusted_cli_execution":"proven","model_call":false})"),
       "passed:collaboration"},
      {"collaboration that called a model", Scope::collaboration,
       data_reply(R"({"scope":"collaboration","skill_loading":"proven","trusted_cli_execution":"proven","model_call":true})"),
       "RESPONSE_DATA_INVALID"},
      {"live", Scope::live,
       data_reply(R"({"scope":"live","state":"passed","surface":"codex_cli","applied_revision":7,)"
                  R"("checked_model_ids":["a","b"],"call_count":2,"requested_call_count":2,"model_call":true})"),
       "passed:live"},
      {"live without counts", Scope::live, data_reply(R"({"scope":"live","state":"passed","model_call":true})"),
       "RESPONSE_DATA_INVALID"},
      {"no data", Scope::native_authentication, envelope(R"({"schema_version":{"major":2,"minor":0},"status":"succeeded"})"),
       "RESPONSE_DATA_MISSING"},
      {"refused", Scope::native_authentication, error_reply("CAPABILITY_DENIED", "authorization"), "backend"},
      {"transport", Scope::native_authentication, std::nullopt, "transport"},
  };
  for (const auto& each : cases) {
    Hub hub;
    hub.answers(true);
    if (each.reply) hub.daemon->answer("CheckAgentConnection", *each.reply);
    auto result = hub.run(hub.agent_check(each.scope), control::ActionOperation::agent_check);
    std::string got;
    if (result) {
      const auto& completion = std::get<AgentCheckCompletion>(*result);
      // The scope here is the one that was asked for, not the one in the reply, so the first row
      // gives "passed:configuration" from an answer that names native_authentication.
      got = completion.state.value_or("none") + ":" + completion.scope;
    } else if (const auto* native = result.error().native_code()) {
      got = *native;
    } else {
      got = std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
    }
    EXPECT_EQ(got, each.expected) << each.name;
    // Holds for the failing rows too: once the check is accepted, the operation is registered with
    // the host whatever the daemon then answers.
    EXPECT_EQ(hub.host->registered, std::vector<std::string>{"CheckAgentConnection"}) << each.name;
    const auto requests = hub.daemon->requests();
    // Exactly one request, also after a transport failure: a check isn't sent again, which matters
    // for a live one that calls models.
    ASSERT_EQ(requests.size(), 1U) << each.name;
    // An ASSERT, because the next line reads the grant. A check must never reach the daemon
    // without one.
    ASSERT_TRUE(requests[0].protected_grant) << each.name;
    EXPECT_EQ(requests[0].protected_grant->capability.view(), "capability") << each.name;
  }
}

}  // namespace
}  // namespace norvane_product_session::commands
