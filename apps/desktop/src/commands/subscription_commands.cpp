/*
 * Lists compute subscription candidates and runs the confirmed check of one of them. Both commands
 * copy the client out of the session slot and talk to the daemon without holding the lock. Listing
 * picks one of three calls according to the query. The check asks for a preview, returns to the
 * session to build a confirmation from it, and gives that to the confirm hub, using one captured
 * generation from start to end. Results are converted to the page's form before they are answered.
 */
#include "norvane/desktop/commands/subscription_commands.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "norvane/application_api/compute_scan/subscription_candidates.hpp"
#include "norvane/client_core/named_calls.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/model_connection_web.hpp"
#include "norvane/product_session/model_connections.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/random_id.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace hub = norvane_product_session::commands;
namespace session = norvane_product_session::session;
namespace web = norvane_product_session::model_connection_web;
using norvane_application_api::compute_change::ComputeCandidateRefV2;
using norvane_application_api::compute_scan::ComputeSubscriptionCandidatesQueryV1;
using norvane_application_api::compute_scan::ComputeSubscriptionCandidatesV2;
using norvane_application_api::compute_scan::ComputeSubscriptionCheckPreviewRequestV2;
using norvane_client_core::Client;
using norvane_product_session::random_id;
using norvane_product_session::model_connections::envelope_data;

namespace {

// Shared by the two listing paths that name their operation themselves; the third uses a client
// call that takes no name here.
constexpr char list_operation[] = "ListComputeSubscriptions";

// A named call's reply: its transport failure as it is, otherwise the envelope's data.
template <class T>
Result<T> named_call_data(norvane_client_core::TypedReply<T> reply) {
  // Keeps two failures apart: a call that never got a reply is a transport failure, while a reply
  // that carries a failure is unpacked from its envelope.
  if (!reply) return std::unexpected(DesktopFailure::transport(reply.error()));
  return envelope_data(std::move(*reply));
}

// A query with a source takes the first path whatever its native flag says. Without a source, the
// flag chooses between the plain listing and a typed query that carries the restriction.
Result<ComputeSubscriptionCandidatesV2> list_candidates(const Client& client,
                                                        const ComputeSubscriptionCandidatesQueryV1& query) {
  // One saved source's candidates come back as JSON and are read here.
  if (query.source) return session::query<ComputeSubscriptionCandidatesV2>(client, list_operation, query);
  // Needed by the two paths below, which pass a request id explicitly; the path above returns
  // before one is made.
  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  // The plain call takes no query, so it fits only when there is no restriction to send along.
  if (!query.native_only)
    return named_call_data(norvane_client_core::compute_subscriptions(client, *request_id));
  return named_call_data(
      norvane_client_core::query<ComputeSubscriptionCandidatesQueryV1, ComputeSubscriptionCandidatesV2>(
          client, *request_id, list_operation, query));
}

// The three optional arguments are passed on unjudged; which combinations are valid is decided
// when the query is built from them.
Result<web::WebComputeSubscriptionCandidatesV2> subscription_candidates(
    const CommandFrame& frame, std::string_view label, std::optional<std::string> source_id,
    std::optional<std::uint64_t> expected_source_revision, std::optional<bool> native_only) {
  auto context = frame.live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  // Declared outside the block so that it outlives the lock, and optional because it can be filled
  // only once the session is at hand.
  std::optional<Client> client;
  {
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    // Assigning from the session's member copies the client, so the listing below can run after
    // the lock is gone.
    client = lock->session()->client;
  }
  // Judged only once the slot held a session, so an empty slot answers the same whatever was asked.
  auto query = ComputeSubscriptionCandidatesQueryV1::from_arguments(std::move(source_id),
                                                                    expected_source_revision, native_only);
  if (!query) return std::unexpected(DesktopFailure::from(norvane_product_session::failure::request_invalid));
  // The client is certain to be set here, since the block above either filled it or returned.
  auto listed = list_candidates(*client, *query);
  if (!listed) return std::unexpected(std::move(listed).error());
  return web::to_web(std::move(*listed));
}

// The check: the preview between two short holds of the slot, then the confirm hub with the action record
// begun when the command started.
Result<web::WebComputeSubscriptionCheckResultV2> checked_subscription(const CommandFrame& frame,
                                                                      std::string_view label,
                                                                      ComputeCandidateRefV2 candidate,
                                                                      std::string language) {
  // The context is obtained first and kept, because the confirmation at the end needs it for the
  // window that asked.
  auto context = frame.live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  const SessionScope scope = frame.scope();
  // Both holds of the slot and the final confirmation receive this one number, which ties them to
  // the session generation seen at the start. Reading it afresh later would lose that tie.
  const std::uint64_t captured = scope.generation();
  // Begun before the preview, so the time and failures of the steps in between fall after the
  // start of the action.
  const auto diagnostics =
      hub::ActionDiagnostics::begin(scope.diagnostics, control::ActionOperation::subscription_check);

  std::optional<Client> client;
  std::shared_ptr<std::atomic<bool>> closed;
  {
    auto lock = hub::confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    // Getting the lock does not mean there is a session: the slot can be empty, and that is
    // answered as the resident being unavailable.
    if (lock->session() == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));
    // The shared flag is taken in this first hold and handed to the confirmation in the second.
    // The confirmation therefore belongs to the interaction resumed here, and the atomic lets the
    // flag be read without the slot lock.
    closed = lock->session()->resume_subscription_interaction();
    client = lock->session()->client;
  }

  auto request_id = random_id();
  if (!request_id) return std::unexpected(DesktopFailure::from(request_id.error()));
  // The daemon is asked between the two holds, so a slow preview does not block other commands
  // that need the slot. The candidate is moved into the request and is gone afterwards.
  auto preview = named_call_data(norvane_client_core::preview_subscription_check(
      *client, *request_id, ComputeSubscriptionCheckPreviewRequestV2{std::move(candidate)}));
  if (!preview) return std::unexpected(std::move(preview).error());

  // Owned outside the block, so that the confirmation survives the lock and can be given to the
  // hub once the slot is free.
  std::unique_ptr<session::SubscriptionCheckConfirmation> prepared;
  {
    // The session may have changed during the preview: everything is read from it again.
    auto lock = hub::confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    if (lock->session() == nullptr) return std::unexpected(DesktopFailure::from(resident_unavailable));
    // A second random id, separate from the preview's request id, serves as the confirmation's
    // key.
    auto key = random_id();
    if (!key) {
      lock->release();
      return std::unexpected(DesktopFailure::from(key.error()));
    }
    // Consumes the preview, the language and the key. A session that cannot prepare the
    // confirmation ends the command here, before the user is asked anything.
    auto made = lock->session()->prepare_subscription_check_confirmation(
        std::move(*preview), std::move(language), std::move(*key), closed);
    if (!made) return std::unexpected(std::move(made).error());
    prepared = std::make_unique<session::SubscriptionCheckConfirmation>(std::move(*made));
  }

  // Runs with no slot lock held by this function; ownership of the prepared confirmation passes to
  // the hub.
  auto outcome =
      hub::confirm(hub::NativeConfirmation(std::move(prepared)), *context, scope, captured, diagnostics);
  if (!outcome) return std::unexpected(std::move(outcome).error());
  // The hub's outcome can hold results of several kinds. Another kind gives a null pointer from
  // get_if, and the right kind may still hold an empty shared pointer, so both are tested before
  // the result is read.
  auto* check = std::get_if<std::shared_ptr<hub::SubscriptionCheckOutcome>>(&*outcome);
  if (check == nullptr || *check == nullptr) {
    return std::unexpected(DesktopFailure::from(hub::confirmation_kind_mismatch));
  }
  // Moves the result out of the shared outcome, which is not read again here.
  return web::to_web(std::move((*check)->result));
}

}  // namespace

// There are two layers to each argument: the outer result fails when the value cannot be read,
// while the inner optional is empty when none was given. Leaving out all three is therefore a
// valid call at this point.
bridge::Answer compute_subscriptions(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto source_id = argument<std::optional<std::string>>(call, "sourceId");
  if (!source_id) return std::move(source_id).error();
  auto revision = argument<std::optional<std::uint64_t>>(call, "expectedSourceRevision");
  if (!revision) return std::move(revision).error();
  auto native_only = argument<std::optional<bool>>(call, "nativeOnly");
  if (!native_only) return std::move(native_only).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(call, subscription_candidates(frame, call.window_label, std::move(*source_id), *revision,
                                                 *native_only));
}

// Takes the candidate as a reference to be looked up by the daemon; the language goes into the
// confirmation that is prepared later.
bridge::Answer check_subscription(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto candidate = argument<ComputeCandidateRefV2>(call, "candidate");
  if (!candidate) return std::move(candidate).error();
  auto language = argument<std::string>(call, "language");
  if (!language) return std::move(language).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return answer_of(
      call, checked_subscription(frame, call.window_label, std::move(*candidate), std::move(*language)));
}

// Binds the two public bodies; the helpers above stay private to the unnamed namespace and are
// reached through them.
void bind_subscription_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"compute_subscriptions", &compute_subscriptions},
      {"check_subscription", &check_subscription},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
