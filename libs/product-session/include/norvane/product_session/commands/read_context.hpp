#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "norvane/application_api/client_access/service_status.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/application_api/protocol/envelope.hpp"
#include "norvane/client_core/client.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/native_connection.hpp"
#include "norvane/product_session/session_authority.hpp"

// Reads that take several daemon calls without holding the session lock: copy what they need under a short
// lock, read, then prove under the lock again that nothing that matters changed in between.
namespace norvane_product_session::commands::read_context {

using confirmation::SessionLock;
using confirmation::SessionScope;
using failure::DesktopFailure;
using norvane_application_api::client_access::ClientServiceStatusV1;
using session::NativeConnectionStatus;

inline constexpr char read_snapshot_changed[] = "READ_SNAPSHOT_CHANGED";

// The session's client and the session's identity (its authority: a session made after a restart or a
// recovery has another one), copied while the slot is held for no longer than the copy takes.
struct SessionCopy {
  norvane_client_core::Client client;
  std::shared_ptr<authority::SessionAuthority> authority;
};

// An observation read's data as the daemon sent it, handed on unchanged: its value, or, for data of thousands
// of nodes, only the compact text that value writes (UTF-8), made straight from the reply without the value
// tree.
struct ObservationData {
  norvane_domain::json::Value value;
  std::optional<std::string> text;
};

// None when the slot is empty (the start failed or the session was taken out at shutdown).
std::optional<SessionCopy> copy_session(const SessionScope& scope);

// Whether the slot, held again for a moment, still holds the session that `copy` was taken from.
bool still_current(const SessionScope& scope, const SessionCopy& copy);

class ReadContext {
 public:
  // `reset` restarts the session's observation first; only the desktop snapshot asks for it.
  static std::expected<ReadContext, DesktopFailure> capture(const SessionScope& scope, bool reset);

  // `service` is the status read with this context's client before the other reads. Reads the status again,
  // without holding the slot, and answers the held lock over the same session, or the reason the read does
  // not stand.
  std::expected<SessionLock, DesktopFailure> finish(const SessionScope& scope,
                                                    const ClientServiceStatusV1& service) const;

  // One observation read between the two status reads: registered with this context's authority under the
  // digest of exactly `request` and `service`'s revisions, then sent with that grant on this context's client
  // as the operation its view names. Answers the reply's data (none when it carried none); a reply with an
  // error is the backend failure. The grant's text is wiped on every path once it was registered; the
  // registration itself is left to lapse.
  std::expected<std::optional<ObservationData>, DesktopFailure> read_observation(
      const norvane_application_api::observation_read::ObservationReadRequestV2& request,
      const ClientServiceStatusV1& service) const;

  const norvane_client_core::Client& client() const { return client_; }
  std::uint64_t generation() const { return generation_; }

 private:
  // The slot's lock while it holds this context's session and no expiry happened since the capture.
  std::expected<SessionLock, DesktopFailure> lock_same_session(const SessionScope& scope) const;

  ReadContext(norvane_client_core::Client client, std::shared_ptr<authority::SessionAuthority> authority,
              std::uint64_t generation, std::optional<NativeConnectionStatus> native_connection)
      : client_(std::move(client)),
        authority_(std::move(authority)),
        generation_(generation),
        native_connection_(native_connection) {}

  norvane_client_core::Client client_;
  // Also the session's identity: a session made after a restart or a recovery has another authority.
  std::shared_ptr<authority::SessionAuthority> authority_;
  std::uint64_t generation_;
  std::optional<NativeConnectionStatus> native_connection_;
};

}  // namespace norvane_product_session::commands::read_context
