/*
 * Exercises the subscription calls of a session against a scripted daemon and a fake host. A
 * prepared confirmation holds the permit of the session's one gate, and it also shares a closed
 * flag with the interaction it came from. The slot for a submitted check is filled by hand here,
 * so forgetting and observing it can be tested without sending an apply first. Tables build a new
 * fixture for each row, because an open gate or a filled slot would change the result of the next
 * one.
 */
#include <gtest/gtest.h>

#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/session.hpp"
#include "norvane/product_session/subscription.hpp"
#include "session_test_support.hpp"

// The session's own rules of a subscription check, without a daemon behind them.
namespace norvane_product_session::session {
namespace {

namespace json = norvane_domain::json;
namespace protocol = norvane_application_api::protocol;
using norvane_domain::change::CanonicalDigest;

// Both keys have the 64 characters that preparing asks for. They differ so that a second attempt
// can't be taken for a repeat of the first.
const std::string key_a(64, 'a');
const std::string key_b(64, 'b');
const std::string subscription_digest = "sha256:" + std::string(64, '1');

// The values come back in later assertions: the revision 9 in the request text and in
// preview_revision(), the scope "Codex" in the message. The spec's resource_id is left unset on
// purpose, as one test checks that it stays so.
subscription::ComputeSubscriptionCheckPreviewV2 preview() {
  subscription::ComputeSubscriptionCheckPreviewV2 made;
  made.candidate = {"candidate/subscription/codex", 1};
  made.display_scope = "Codex";
  made.spec.schema_version = {1, 0};
  made.spec.command_id = "compute.subscription.check";
  made.spec.desired_state = json::Object{{"subscription", "codex"}};
  made.accept_digest = CanonicalDigest::from_unchecked_text(subscription_digest);
  made.expected_revisions.target = 9;
  return made;
}

// A text that doesn't decode is reported together with the text itself. The default result then
// returned keeps the caller from reading an empty value, since EXPECT_TRUE doesn't stop the test.
ComputeSubscriptionCheckResultV2 result(std::string_view text) {
  auto read = json::codec::from_value<ComputeSubscriptionCheckResultV2>(json::parse(text).value());
  EXPECT_TRUE(read) << text;
  return read ? std::move(*read) : ComputeSubscriptionCheckResultV2{};
}

struct SubscriptionFixture {
  // Declared before the session, whose initializer builds a client from it. The fixture keeps its
  // own pointer so that tests can read which operations were asked for.
  std::shared_ptr<testing::ScriptedDaemon> daemon = std::make_shared<testing::ScriptedDaemon>();
  ProductSession session{testing::client_of(daemon), std::make_shared<testing::FakeHost>()};

  // Folds the outcome into one string for the tables: "ok", or the native code of the refusal. It
  // suits refusals that carry a native code, as those expected here do.
  std::string prepare_code(std::string language, std::string key, bool closed) {
    // A flag made for this call alone, not the one the session hands out, so a row can start
    // closed without touching the session's interaction.
    auto flag = std::make_shared<std::atomic<bool>>(closed);
    auto made =
        session.prepare_subscription_check_confirmation(preview(), std::move(language), std::move(key), flag);
    if (!made) return *made.error().native_code();
    // Kept, so that its permit keeps the gate open.
    prepared.emplace(std::move(*made));
    return "ok";
  }
  // Declared after the session, so it is destroyed first and its permit goes while the session
  // still exists.
  std::optional<SubscriptionCheckConfirmation> prepared;
  // Writes the slot directly, as if an apply had been submitted with key_a. Passing std::nullopt
  // for the id gives a submission whose operation isn't known yet.
  void hint(std::optional<std::string> operation_id, std::string kind = "ApplySubscriptionCheck") {
    session.pending_subscription = operation_observation::SubmittedOperation{
        .plan_id = "compute-subscription",
        .principal_kind = protocol::PrincipalKind::desktop,
        .operation_kind = std::move(kind),
        .idempotency_key = key_a,
        .accepted_digest = CanonicalDigest::from_unchecked_text(subscription_digest),
        .operation_id = std::move(operation_id),
        .after_sequence = 0,
        .intent = std::nullopt,
        .latest_edit_not_applied = false};
  }
};

TEST(SubscriptionPrepare, RefusesBeforeOpeningTheGate) {
  struct Case {
    std::string language;
    std::size_t key_size;
    bool closed;
    std::string expected;
  };
  // The language must match exactly, so neither "EN" nor "zh-CN" passes. The key is tried on both
  // sides of its length: 63 and 65 are refused, 64 is taken.
  const std::vector<Case> cases = {
      {"en", 64, false, "ok"},
      {"zh", 64, false, "ok"},
      {"EN", 64, false, "REQUEST_INVALID"},
      {"zh-CN", 64, false, "REQUEST_INVALID"},
      {"en", 63, false, "REQUEST_INVALID"},
      {"en", 65, false, "REQUEST_INVALID"},
      // The closed flag is looked at first.
      {"EN", 63, true, "SUBSCRIPTION_CHECK_CLOSED"},
  };
  for (const auto& each : cases) {
    // An "ok" row leaves its gate open, so with a shared session the next row would get
    // CONFIRMATION_ALREADY_OPEN instead of its own answer.
    SubscriptionFixture fixture;
    EXPECT_EQ(fixture.prepare_code(each.language, std::string(each.key_size, 'k'), each.closed),
              each.expected)
        << each.language << " " << each.key_size;
    // A refusal must not leave the gate taken, or no later confirmation could be prepared.
    EXPECT_EQ(fixture.session.confirmation.is_open(), each.expected == "ok");
  }
}

TEST(SubscriptionPrepare, BuildsTheApplyFromThePreviewAndAdmitsOneConfirmation) {
  SubscriptionFixture fixture;
  auto flag = fixture.session.resume_subscription_interaction();
  auto made = fixture.session.prepare_subscription_check_confirmation(preview(), "zh", key_a, flag);
  ASSERT_TRUE(made);
  // Compared as text, so the order of the fields counts too, and an unset resource_id must be left
  // out rather than written as null.
  EXPECT_EQ(json::codec::to_compact(made->request),
            R"({"spec":{"schema_version":{"major":1,"minor":0},"command_id":"compute.subscription.check",)"
            R"("desired_state":{"subscription":"codex"}},"accept_digest":")" +
                subscription_digest + R"(","expected_revisions":{"target":9},"idempotency_key":")" + key_a + R"("})");
  EXPECT_EQ(made->intent, operation_observation::IntentEvidence::subscription_check(
                              preview().spec, preview().expected_revisions));
  EXPECT_EQ(made->request.spec.resource_id, std::nullopt);
  // Pointer equality: the confirmation shares the very flag of the interaction, so closing the
  // interaction later is seen by the confirmation as well.
  EXPECT_EQ(made->closed, flag);
  // The confirmation in made still holds its permit. A different key doesn't help, since the gate
  // admits one confirmation per session, not one per key.
  EXPECT_EQ(fixture.prepare_code("en", key_b, false), "CONFIRMATION_ALREADY_OPEN");
  // The hub reports the expected target revision as the preview's, and shows no dialog.
  const commands::NativeConfirmation pending(std::make_unique<SubscriptionCheckConfirmation>(std::move(*made)));
  EXPECT_EQ(pending.preview_revision(), 9U);
  EXPECT_FALSE(pending.requires_confirmation());
  EXPECT_EQ(pending.message(),
            "检查 Codex\n\n允许 Norvane 使用这项订阅登录连接服务并读取可用模型？选择并保存后才会接入模型。");
}

// The message names what the preview says the check covers, in the language asked for.
TEST(SubscriptionPrepare, TheMessageNamesTheScopeInTheLanguage) {
  struct Case {
    std::string language;
    std::string message;
  };
  for (const Case& each : std::vector<Case>{
           {"en",
            "Check Codex\n\nAllow Norvane to use this subscription sign-in to connect and read the available "
            "models? Models are added only after you select and save them."},
           {"zh",
            "检查 Codex\n\n允许 Norvane "
            "使用这项订阅登录连接服务并读取可用模型？选择并保存后才会接入模型。"}}) {
    SubscriptionFixture fixture;
    // An ASSERT, because the next line reads prepared, which is filled only on "ok".
    ASSERT_EQ(fixture.prepare_code(each.language, key_a, false), "ok");
    EXPECT_EQ(fixture.prepared->message, each.message) << each.language;
  }
}

TEST(SubscriptionInteraction, AClosedInteractionIsReplacedAnOpenOneKept) {
  SubscriptionFixture fixture;
  auto first = fixture.session.resume_subscription_interaction();
  EXPECT_EQ(fixture.session.resume_subscription_interaction(), first);
  // Closing goes through the shared flag itself. The session notices it only at the next resume,
  // which then hands out a new flag.
  first->store(true);
  auto next = fixture.session.resume_subscription_interaction();
  EXPECT_NE(next, first);
  EXPECT_FALSE(next->load());
  // The old flag stays true: reopening it in place would revive confirmations that belong to the
  // closed interaction.
  EXPECT_TRUE(first->load());
}

TEST(SubscriptionHint, ForgottenOnlyWhenItsOwnCheckHasEnded) {
  struct Case {
    const char* name;
    std::optional<std::string> hint_operation;
    std::string kind;
    std::string result;
    bool forgotten;
  };
  // The result names op-1, and the slot is matched against that id. The rows below append the
  // status to this text.
  const std::string approval =
      R"("candidate":{"candidate_ref":"c","candidate_revision":1},"approval_operation":{"operation_id":"op-1","state":"succeeded","sequence":2,"cancellable":false})";
  // The slot is cleared only if kind and operation id both match and the status is one that ends
  // the check. A slot holding op-2, or no id at all, stays even when the result says "failed". The
  // positional row and the {"unavailable":null} row cover the other encodings in which a result
  // can be read.
  const std::vector<Case> cases = {
      {"failed", "op-1", "ApplySubscriptionCheck", "{" + approval + R"(,"status":"failed"})", true},
      {"released", "op-1", "ApplySubscriptionCheck", "{" + approval + R"(,"status":"released"})", true},
      {"positional, source changed", "op-1", "ApplySubscriptionCheck",
       R"([{"candidate_ref":"c","candidate_revision":1},{"operation_id":"op-1","state":"s","sequence":2,"cancellable":false},"source_changed"])",
       true},
      {"unit-variant status", "op-1", "ApplySubscriptionCheck",
       "{" + approval + R"(,"status":{"unavailable":null}})", true},
      {"verified holds a validation", "op-1", "ApplySubscriptionCheck",
       "{" + approval + R"(,"status":"verified"})", false},
      {"checking still runs", "op-1", "ApplySubscriptionCheck", "{" + approval + R"(,"status":"checking"})",
       false},
      {"another operation", "op-2", "ApplySubscriptionCheck", "{" + approval + R"(,"status":"failed"})",
       false},
      {"operation not yet known", std::nullopt, "ApplySubscriptionCheck",
       "{" + approval + R"(,"status":"failed"})", false},
      {"another kind", "op-1", "ApplyComputeSave", "{" + approval + R"(,"status":"failed"})", false},
  };
  for (const auto& each : cases) {
    SubscriptionFixture fixture;
    fixture.hint(each.hint_operation, each.kind);
    // The cancel request belongs to the same check, so it must be dropped or kept together with
    // the slot.
    fixture.session.subscription_cancel = norvane_client_core::OperationCancelRequestV1{"op-1", key_b};
    fixture.session.finish_subscription_hint(result(each.result));
    EXPECT_EQ(!fixture.session.pending_subscription, each.forgotten) << each.name;
    EXPECT_EQ(!fixture.session.subscription_cancel, each.forgotten) << each.name;
  }
}

// A slot filled by another kind of operation counts as no check: the call succeeds with an empty
// value and the daemon is never asked.
TEST(SubscriptionObserve, WithoutACheckInTheSlotAsksNothing) {
  SubscriptionFixture fixture;
  fixture.hint("op-9", "ApplyComputeSave");
  auto observed = fixture.session.observe_subscription_check();
  ASSERT_TRUE(observed);
  EXPECT_FALSE(*observed);
  EXPECT_TRUE(fixture.daemon->operations().empty());
}

TEST(SubscriptionEnvelope, DataOrTheWholeRefusal) {
  using Envelope = protocol::MachineEnvelopeV2<ComputeSubscriptionCheckResultV2>;
  Envelope missing;
  auto none = model_connections::envelope_data(missing);
  ASSERT_FALSE(none);
  EXPECT_EQ(*none.error().native_code(), "RESPONSE_DATA_MISSING");

  // The refusal also carries data. The error must win over it, yet the data has to survive inside
  // the failure, so the last assertion compares it with this text character by character.
  constexpr std::string_view failed_check =
      R"({"candidate":{"candidate_ref":"c","candidate_revision":1},"approval_operation":{"operation_id":"op-1","state":"failed","sequence":3,"cancellable":false},"status":"failed"})";
  auto refusal = protocol::to_typed<ComputeSubscriptionCheckResultV2>(
      testing::error_reply("REVISION_CONFLICT", "conflict", R"("data":)" + std::string(failed_check) + ","));
  ASSERT_TRUE(refusal);
  auto refused = model_connections::envelope_data(std::move(*refusal));
  ASSERT_FALSE(refused);
  const auto* backend = std::get_if<failure::BackendFailure>(&refused.error());
  ASSERT_NE(backend, nullptr);
  ASSERT_TRUE(backend->envelope.data);
  EXPECT_EQ(json::codec::to_compact(*backend->envelope.data), failed_check);
}

}  // namespace
}  // namespace norvane_product_session::session
