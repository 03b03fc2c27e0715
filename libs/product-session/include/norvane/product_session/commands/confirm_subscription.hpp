#pragma once

#include <atomic>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "norvane/application_api/protocol/secret_text.hpp"
#include "norvane/client_core/typed_call.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/pending_confirmations.hpp"

// The confirm hub's road for a subscription check: recorded and registered under the session lock, sent
// without it (a check can take long, and the page may close it meanwhile), and settled under the lock again.
namespace norvane_product_session::commands {

// What leaves the session lock for the daemon call.
struct PendingSubscriptionCheck {
  norvane_client_core::Client client;
  // The session the check began on, compared by address when it comes back.
  std::shared_ptr<const int> session;
  std::string request_id;
  norvane_application_api::compute_scan::ComputeConnectionApplyRequestV1 request;
  norvane_application_api::protocol::SecretText grant;
  std::shared_ptr<std::atomic<bool>> closed;
  std::string idempotency_key;
  norvane_domain::change::CanonicalDigest accept_digest;
};

// What the call came back with; no reply when nothing was sent because the check had been closed.
struct SubscriptionApplyOutcome {
  std::shared_ptr<const int> session;
  std::shared_ptr<std::atomic<bool>> closed;
  std::string idempotency_key;
  norvane_domain::change::CanonicalDigest accept_digest;
  std::optional<norvane_client_core::TypedReply<norvane_application_api::protocol::ApplyResultV1>> reply;
};

// Under the session lock: closes the gate, decides whether an earlier check stands in the way, records the
// submission in `pending_subscription` and registers it with the host authority.
std::expected<PendingSubscriptionCheck, failure::DesktopFailure> begin_subscription_check_confirmation(
    session::ProductSession& session, const session::SubscriptionCheckConfirmation& check, bool accepted);

// Without the lock: sends the protected apply unless the check was closed. The grant is wiped either way.
SubscriptionApplyOutcome execute(PendingSubscriptionCheck pending);

// Under the lock again: finds the check's operation, reads its result and, when the check was closed while it
// ran, applies the close policy to it.
std::expected<NativeOutcome, failure::DesktopFailure> finish_subscription_check_confirmation(
    session::ProductSession& session, SubscriptionApplyOutcome outcome);

// Waits for the session lock (not the expiry generation: a window closed meanwhile still wants the close
// policy) and finishes there.
std::expected<NativeOutcome, failure::DesktopFailure> complete_subscription_check(
    const confirmation::SessionScope& scope, SubscriptionApplyOutcome outcome);

}  // namespace norvane_product_session::commands
