#include "norvane/product_session/commands/read_context.hpp"

#include <variant>

#include "norvane/application_api/observation_read/operations.hpp"
#include "norvane/product_session/session.hpp"

namespace norvane_product_session::commands::read_context {

using confirmation::lock_current_session;
using confirmation::resident_unavailable;

std::optional<SessionCopy> copy_session(const SessionScope& scope) {
  SessionLock lock = scope.lock();
  const auto* session = lock.session();
  if (session == nullptr) return std::nullopt;
  return SessionCopy{session->client, session->authority};
}

bool still_current(const SessionScope& scope, const SessionCopy& copy) {
  SessionLock lock = scope.lock();
  const auto* session = lock.session();
  return session != nullptr && session->authority == copy.authority;
}

std::expected<ReadContext, DesktopFailure> ReadContext::capture(const SessionScope& scope, bool reset) {
  const std::uint64_t generation = scope.generation();
  auto lock = lock_current_session(scope, generation);
  if (!lock) return std::unexpected(std::move(lock.error()));
  auto* session = lock->session();
  if (session == nullptr) {
    lock->release();
    auto recorded = scope.startup_failure ? scope.startup_failure() : std::nullopt;
    return std::unexpected(DesktopFailure::from(recorded ? *recorded : std::string(resident_unavailable)));
  }
  if (reset) session->reset_observation();
  ReadContext context(session->client, session->authority, generation,
                      session->authority->native_connection());
  return context;
}

// The slot's lock is never held across the daemon's round trip: a slow daemon would otherwise hold every
// other command, and Quit, behind each read in turn. The lock is taken once to see that the session is still
// this context's, released for the second status read, and taken again to compare.
std::expected<SessionLock, DesktopFailure> ReadContext::finish(const SessionScope& scope,
                                                               const ClientServiceStatusV1& service) const {
  if (auto held = lock_same_session(scope); !held) return std::unexpected(std::move(held.error()));
  auto current = session::query<ClientServiceStatusV1>(client_, "GetClientServiceStatus",
                                                       norvane_client_core::ClientEmptyRequestV1{});
  if (!current) return std::unexpected(std::move(current.error()));
  auto lock = lock_same_session(scope);
  if (!lock) return lock;
  if (!norvane_application_api::client_access::same_service_state(service, *current) ||
      lock->session()->authority->native_connection() != native_connection_) {
    return std::unexpected(DesktopFailure::from(read_snapshot_changed));
  }
  return lock;
}

std::expected<SessionLock, DesktopFailure> ReadContext::lock_same_session(const SessionScope& scope) const {
  auto lock = lock_current_session(scope, generation_);
  if (!lock) return std::unexpected(std::move(lock.error()));
  const auto* session = lock->session();
  if (session == nullptr || session->authority != authority_) {
    return std::unexpected(DesktopFailure::from(resident_unavailable));
  }
  return lock;
}

std::expected<std::optional<ObservationData>, DesktopFailure> ReadContext::read_observation(
    const norvane_application_api::observation_read::ObservationReadRequestV2& request,
    const ClientServiceStatusV1& service) const {
  namespace observation_read = norvane_application_api::observation_read;
  namespace protocol = norvane_application_api::protocol;
  auto grant = authority_->register_observation(request, service.revisions);
  if (!grant) return std::unexpected(DesktopFailure::from(grant.error()));
  auto reply = session::protected_call(
      client_.with_long_data_handed_on(), observation_read::observation_operation(request.intent).operation, request,
      std::move(*grant));
  if (!reply) return std::unexpected(std::move(reply).error());
  // A long list is most of the read's cost: its text is written once, from the parsed reply, where its tree
  // would otherwise be built only to be written out again.
  if (auto* parsed = std::get_if<protocol::ParsedReply>(&*reply);
      parsed != nullptr && !parsed->envelope.error && protocol::has_large_data(*parsed)) {
    return ObservationData{nullptr, protocol::data_text(std::move(*parsed))};
  }
  auto wire = norvane_client_core::wire_of(std::move(*reply));
  if (wire.error) return std::unexpected(DesktopFailure::backend(std::move(wire)));
  if (!wire.data) return std::nullopt;
  return ObservationData{std::move(*wire.data), std::nullopt};
}

}  // namespace norvane_product_session::commands::read_context
