/*
 * Builds ready-made confirmations and runs them through commands::confirm against a session whose
 * host and window are scripted. A test makes a ChangeDesktop from a client, takes a permit from
 * open_gate, gives it to one of the change builders and passes the result to run. While confirm
 * works on the caller's thread, a request shown to the window is stored and answered through the
 * broker from another thread. The page therefore has to be set before run, or the request stays
 * unanswered. Afterwards the outcome helpers, the host's call list and events() tell what
 * happened.
 */
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "captured_diagnostics.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/json/parse.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "session_test_support.hpp"

// Plan, price and agent-settings confirmations, a host whose login item can be scripted, and a desktop of
// one window around a session, shared by the in-process and the stand-in tests of the three roads.
namespace norvane_product_session::testing {

namespace control = norvane_diagnostics::event::control;
using norvane_application_api::agent_settings::AgentLoginItemDeclarationV2;
using norvane_application_api::agent_settings::AgentLoginItemStatusV2;

inline const std::string change_digest = "sha256:" + std::string(64, 'a');
inline const std::string change_key(64, 'c');
// Has the form of a created agent token reference, a 29-character prefix and 64 more characters,
// so it can stand for a token the host once registered.
inline const std::string token_ref = "candidate/native/agent-token-" + std::string(64, '7');

// Dereferences the parse result directly, so it is meant for well-formed literals only.
inline norvane_domain::json::Value json_of(std::string_view text) {
  return *norvane_domain::json::parse(text);
}

// Records what reaches it; the login item's removal answers `removal` (a declaration or a failure code).
class LoginItemHost final : public authority::HostAuthority {
 public:
  authority::AnyAuthority as_any() override { return {&typeid(LoginItemHost), this}; }
  bool has_authority() override { return true; }
  std::optional<authority::NativeConnectionStatus> native_connection() override { return std::nullopt; }
  authority::Result<authority::SecretText> register_operation(const authority::CanonicalDigest&,
                                                              const authority::RevisionSetV1&,
                                                              std::string_view kind) override {
    // Only the kind is kept; the digest and revisions do not appear in the list.
    calls.push_back("register:" + std::string(kind));
    return authority::SecretText("capability");
  }
  authority::Result<void> register_input(const authority::ComputeCandidateRefV2& candidate,
                                         authority::SecretText) override {
    calls.push_back("register_input:" + candidate.candidate_ref);
    return {};
  }
  authority::Result<void> release_model_input(const authority::ComputeCandidateRefV2& candidate) override {
    calls.push_back("release:" + candidate.candidate_ref);
    return {};
  }
  authority::Result<AgentLoginItemDeclarationV2> remove_resident_login_item() override {
    calls.push_back("remove_login_item");
    // Returns a copy, so repeated removals get the same answer until a test assigns another.
    return removal;
  }
  authority::LoginItemCompensation compensate_resident_login_item_removal() override {
    calls.push_back("compensate_login_item");
    return {};
  }

  // By default the removal succeeds, going from enabled to not registered. Assign std::unexpected
  // with a code to make it fail.
  authority::Result<AgentLoginItemDeclarationV2> removal = AgentLoginItemDeclarationV2{
      AgentLoginItemStatusV2::enabled, AgentLoginItemStatusV2::not_registered, false};
  // One list for all kinds of call, so a test can check their order as well, such as a removal
  // before its compensation. Entries with an argument read "name:argument", for example
  // "register:ApplyAgentPlanChange".
  std::vector<std::string> calls;
};

// A token registered with the session's authority, so that its release reaches the host.
inline void register_token(session::ProductSession& session) {
  (void)session.authority->register_input({token_ref, 1}, authority::SecretText("token"));
}

// The permit is moved into the confirmation, so each change needs a permit of its own from
// open_gate.
inline std::unique_ptr<session::Confirmation> plan_change(confirmation::ConfirmationPermit permit,
                                                          std::string previous_name = "Slow lane",
                                                          bool dialog = false,
                                                          std::string plan_id = "plan-a") {
  session::NativePlanApply apply{json_of(R"({"schema":"norvane.plan-content-change/v2"})"),
                                 norvane_domain::change::CanonicalDigest::from_unchecked_text(change_digest),
                                 {4, {}},
                                 change_key,
                                 false};
  // The evidence names the same plan and new name as the first braces below; keep the two in step.
  auto evidence = operation_observation::IntentEvidence::rename(plan_id, "Fast lane");
  // Plain new, because make_unique cannot forward the nested braces. The dialog argument sets both
  // the question and the flag, so there is never one without the other.
  return std::unique_ptr<session::Confirmation>(new session::Confirmation{
      {plan_id, "Fast lane", "en"},
      std::move(previous_name),
      std::move(apply),
      "Publish",
      std::move(evidence),
      dialog ? std::optional<std::string>("Publish the edited plan?") : std::nullopt,
      std::move(permit),
      dialog,
      7});
}

// Only the currency varies, so two targets from here differ in nothing else.
inline norvane_domain::compute::source_price::PriceTargetV1 price_target(std::string currency = "USD") {
  return {norvane_domain::workspace::WorkspaceId::from_unchecked_text("personal/default"),
          "openai",
          norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:" + std::string(64, 'b')),
          norvane_domain::compute::source_price::CatalogModel{"gpt-5"},
          std::move(currency),
          norvane_domain::compute::source_price::PriceValuationKindV1::usage_estimate};
}

inline std::unique_ptr<session::PriceConfirmation> price_change(confirmation::ConfirmationPermit permit,
                                                                std::string currency = "USD") {
  norvane_application_api::prices::ApplyPriceOverrideChangeV2 request;
  request.spec.schema_version = {1, 0};
  request.spec.command_id = "price_override.set";
  request.spec.desired_state = json_of(R"({"rate":1500000})");
  request.accept_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(change_digest);
  request.expected_revisions = {2, {}};
  request.idempotency_key = change_key;
  auto intent = operation_observation::IntentEvidence{
      "norvane.desktop-price-intent/v1",
      norvane_domain::change::CanonicalDigest::of_bytes(std::string_view("p"))};
  norvane_application_api::prices::PriceOverridePreviewV2 preview;
  preview.normalized_target = price_target(std::move(currency));
  // The preview carries 9 and the request 2, so a revision seen later shows which of the two it
  // was read from.
  preview.expected_revisions = {9, {}};
  return std::unique_ptr<session::PriceConfirmation>(new session::PriceConfirmation{
      std::move(preview), std::move(request), std::move(intent), std::move(permit), true});
}

inline const std::string restore_spec =
    R"({"schema_version":{"major":2,"minor":0},"context_id":"c1","model":{"intent":"restore","restore_point_ref":"r"}})";
// The adjacent literals join into one JSON object. The default selection names plan p, which is
// also in allowed_plan_ids.
inline const std::string configure_spec =
    R"({"schema_version":{"major":2,"minor":0},"context_id":"c1","model":{"intent":"configure","settings":)"
    R"({"mode":"codex_default","native_model_mode":"norvane_only","fixed_models":[],"allowed_plan_ids":["p"],)"
    R"("default_selection":{"kind":"plan","plan_id":"p"}}}})";

// The spec text is used twice, spliced into the preview's JSON and read on its own for the apply
// request, so both describe the same change. It must therefore be valid JSON for an agent settings
// spec.
inline std::unique_ptr<session::AgentConfirmation> agent_change(confirmation::ConfirmationPermit permit,
                                                                const std::string& spec,
                                                                bool removal_required, bool with_token) {
  auto preview = norvane_domain::json::codec::from_value<session::agents::AgentPreview>(json_of(
      R"({"schema":"norvane.agent-settings-preview/v2","spec":)" + spec +
      R"(,"accept_digest":")" + change_digest + R"(","dependency_digest":"sha256:d","expected_revisions":)"
      R"({"target":11},"applicable":true,"blockers":[],"model_effect":null,"resident_service":)"
      R"({"login_item_required":false,"login_item_removal_required":)" +
      (removal_required ? "true" : "false") + "}}"));
  // The fatal ASSERT form needs a function returning void, so the check here is an EXPECT that
  // prints the spec.
  EXPECT_TRUE(preview) << spec;
  norvane_application_api::agent_settings::AgentSettingsApplyV2 apply;
  // Differs from the 11 in the preview above, so the source of a revision can be told apart.
  apply.expected_revisions = {5, {}};
  auto read = norvane_domain::json::codec::from_value<norvane_domain::agents::AgentSettingsSpecV2>(json_of(spec));
  EXPECT_TRUE(read) << spec;
  if (read) apply.spec = *read;
  apply.accept_digest = norvane_domain::change::CanonicalDigest::from_unchecked_text(change_digest);
  apply.dependency_digest =
      norvane_domain::change::CanonicalDigest::from_unchecked_text("sha256:" + std::string(64, 'd'));
  apply.idempotency_key = change_key;
  // Digests the spec held in apply, so this has to follow the assignment above; earlier it would
  // cover a default spec.
  auto intent =
      operation_observation::IntentEvidence{"norvane.desktop-agent-settings-intent/v2",
                                            norvane_domain::change::CanonicalDigest::of(
                                                norvane_domain::json::codec::to_value(apply.spec))};
  std::optional<norvane_application_api::compute_change::ComputeCandidateRefV2> token;
  if (with_token) token = norvane_application_api::compute_change::ComputeCandidateRefV2{token_ref, 1};
  // Copies the spec while apply still holds it; apply is moved away in the next statement.
  session::agents::AgentSettingsInput input{apply.spec, "en", std::nullopt};
  return std::unique_ptr<session::AgentConfirmation>(new session::AgentConfirmation{
      std::nullopt, "Codex", std::move(input), std::move(*preview), std::move(apply), std::move(intent), token,
      std::move(permit)});
}

// One window around a session that a test makes, with the diagnostic trail captured.
struct ChangeDesktop {
  std::shared_ptr<norvane_diagnostics::clock::ManualClock> clock =
      std::make_shared<norvane_diagnostics::clock::ManualClock>();
  // Shared with the session but kept under its concrete type, so a test can script the removal and
  // read the calls.
  std::shared_ptr<LoginItemHost> host = std::make_shared<LoginItemHost>();
  std::optional<session::ProductSession> session;
  // Starts at one, meaning free.
  std::binary_semaphore gate{1};
  // Starts at the same 3 that run hands to confirm; storing another value makes the two differ.
  std::atomic<std::uint64_t> expiry{3};
  // The dialog waits on a clock of its own, so that moving the session's clock ages only the gate.
  web_confirmation::ConfirmationBroker broker{std::make_shared<norvane_diagnostics::clock::ManualClock>()};
  // Atomic, along with the next flag, because a page may change them from its own thread while
  // confirm reads them.
  std::atomic<bool> visible{true};
  std::atomic<bool> active{true};
  norvane_client_core::testing::CapturedDiagnostics captured;
  std::vector<web_confirmation::WebConfirmationRequest> shown;
  // What the page does with a request: answer it or leave it.
  std::function<void(const web_confirmation::WebConfirmationRequest&)> page;

  explicit ChangeDesktop(norvane_client_core::Client client) {
    session.emplace(std::move(client), host, clock);
  }

  // value() throws when begin gives no permit, so a test cannot go on without one.
  confirmation::ConfirmationPermit open_gate() { return session->confirmation.begin().value(); }
  // Replaces any earlier page. The label "main" is the one window() gives its context, and the two
  // have to stay equal.
  void answers(bool accepted) {
    page = [this, accepted](const web_confirmation::WebConfirmationRequest& request) {
      (void)broker.resolve("main", request.confirmation_id, accepted);
    };
  }
  confirmation::SessionScope scope() { return gated_scope(gate, session, expiry, captured.context().handle()); }
  // The window "main", active while `active` holds: what it is shown is kept in `shown`, and `page` answers each
  // request on a thread of its own.
  commands::context::ClientContext window() {
    // The callbacks read the flags at each call, so a change made after this context was built
    // still counts. They capture this, so the desktop must outlive the context.
    return commands::context::ClientContext(
        "main", broker, [this] { return active.load(); }, [this] { return visible.load(); },
        [this](const web_confirmation::WebConfirmationRequest& request) -> std::expected<void, std::string> {
          // Stored before the page starts, so a page can already find its own request in the list.
          shown.push_back(request);
          // Answering on another thread lets this callback return first. The request is captured
          // by copy, since the reference may not last until the page reads it.
          if (page) on_page_thread([this, request] { page(request); });
          return {};
        });
  }
  // Builds a new window and scope on each call, while the session, gate and trail carry over from
  // one run to the next.
  std::expected<commands::NativeOutcome, failure::DesktopFailure> run(commands::NativeConfirmation pending,
                                                                      commands::ActionOperation operation) {
    return commands::confirm(std::move(pending), window(), scope(), 3, operation);
  }

  // The action's trail as "kind:phase[:detail]".
  std::vector<std::string> events() const {
    std::vector<std::string> names;
    auto text = [](const auto& value) { return norvane_domain::json::codec::to_compact(value); };
    // Keeps the order of the records and passes over events of other types, so extra diagnostics
    // do not disturb a comparison.
    for (const auto& record : captured.records()) {
      const auto& event = record.event;
      if (const auto* c = std::get_if<control::ConfirmationEvent>(&event)) {
        // Tests whether an answer is present, not what it is, so a declined dialog gets its detail
        // too.
        names.push_back("confirmation:" + text(c->phase) + (c->accepted ? ":" + text(*c->accepted) : ""));
      } else if (const auto* a = std::get_if<control::ApplyEvent>(&event)) {
        names.push_back("apply:" + text(a->phase) + (a->result ? ":" + text(*a->result) : ""));
      } else if (const auto* e = std::get_if<control::ActionEnd>(&event)) {
        // Shows only that a token is there, not its value.
        names.push_back("action_end:" + text(e->result) + (e->operation_token ? ":token" : ""));
      }
    }
    return names;
  }
  // Releases only what it has just taken, so the count goes back to one and never above it.
  bool lock_is_free() {
    if (!gate.try_acquire()) return false;
    gate.release();
    return true;
  }
  // Each answer of the page runs on a thread of its own. Declared last, they are joined before anything they
  // use goes, however the test that asked ended.
  std::mutex pages_mutex;
  // A jthread joins in its destructor, so a page function that never returns would keep the
  // desktop's destruction waiting.
  std::vector<std::jthread> pages;
  void on_page_thread(std::function<void()> answer) {
    // Covers only the growth of the vector; the answer runs on the new thread without holding the
    // lock.
    std::lock_guard lock(pages_mutex);
    pages.emplace_back(std::move(answer));
  }
};

// "outcome", the native code, or "backend" / "transport".
inline std::string code_of(const std::expected<commands::NativeOutcome, failure::DesktopFailure>& result) {
  if (result) return "outcome";
  // Asked first, so a failure that has a native code is reported by it and not by its category.
  if (const auto* native = result.error().native_code()) return *native;
  return std::holds_alternative<failure::BackendFailure>(result.error()) ? "backend" : "transport";
}

// The mutation of a plan or price outcome, or of an agent outcome.
inline const session::MutationOutcome* mutation_of(const commands::NativeOutcome& outcome) {
  if (const auto* mutation = std::get_if<session::MutationOutcome>(&outcome)) return mutation;
  if (const auto* agent = std::get_if<std::shared_ptr<commands::AgentOutcome>>(&outcome)) {
    // The pointer leads into the shared agent outcome, so it is valid only while that object
    // lives.
    return (*agent)->mutation ? &*(*agent)->mutation : nullptr;
  }
  // Null thus has two meanings: an agent outcome without a mutation, or an outcome of another
  // type.
  return nullptr;
}

}  // namespace norvane_product_session::testing
