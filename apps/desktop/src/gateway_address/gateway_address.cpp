/*
 * Guards the start of the gateway listener with the address settings kept under a root folder. A
 * start calls reserve to get a held socket address, which is checked against the address recorded
 * earlier and against the change the user asked for. ActivationGuard then reports the outcome to
 * the same store: applied through succeeded, or failed when it goes away still armed. status,
 * configure and recover pass settings requests to a store, and store errors leave here as text
 * codes.
 */
#include "norvane/desktop/gateway_address.hpp"

namespace norvane_desktop::gateway_address {

namespace listener = norvane_host_runtime::gateway_listener;
using listener::GatewayListenerError;
using listener::GatewayListenerStore;
using State = listener::GatewayListenerOperationStateV1;

namespace {

std::unexpected<std::string> code(GatewayListenerError error) { return std::unexpected(std::string(listener::text(error))); }
std::unexpected<std::string> code(std::string_view text) { return std::unexpected(std::string(text)); }

template <class T>
std::expected<T, std::string> texts(listener::Result<T> result) {
  if (!result) return code(result.error());
  return std::move(*result);
}

}  // namespace

std::expected<std::pair<GatewayListenerReservation, SocketAddress>, std::string> reserve(
    const std::filesystem::path& root, const std::optional<SocketAddress>& recorded, bool last_known_good_exists) {
  const GatewayListenerStore store(root);
  auto loaded = store.load();
  if (!loaded) return code(loaded.error());
  // An earlier good start implies saved settings, so their absence is refused before a reservation
  // is made.
  if (last_known_good_exists && !*loaded) return code("GATEWAY_LISTENER_CONFIG_MISSING");
  auto reservation = store.reserve();
  if (!reservation) return code(reservation.error());
  const SocketAddress selected = reservation->address();
  // With no earlier good start there is nothing to compare with, and whatever address was reserved
  // is accepted.
  if (!last_known_good_exists) return std::pair{std::move(*reservation), selected};

  // From here a refusal drops the reservation, which closes its socket.
  if (!recorded) return code("GATEWAY_LISTENER_APPLIED_MISSING");
  // This refers into the reservation, so the comparisons must come before the reservation is moved
  // into the result.
  const GatewayListenerConfigV1& config = reservation->config();
  auto applied = config.applied_address();
  if (!applied) return code(applied.error());
  if (!*applied) return code("GATEWAY_LISTENER_APPLIED_MISSING");
  if (!(**applied == *recorded)) return code("GATEWAY_LISTENER_APPLIED_MISMATCH");
  if (selected == **applied) return std::pair{std::move(*reservation), selected};
  const auto& operation = config.operation;
  if (operation && (operation->state == State::submitted || operation->state == State::restarting)) {
    auto asked = operation->desired.selected_address();
    if (asked && *asked && **asked == selected) return std::pair{std::move(*reservation), selected};
  }
  return code("GATEWAY_LISTENER_CHANGE_NOT_AUTHORIZED");
}

ActivationGuard::~ActivationGuard() {
  // A destructor cannot return an error, so the result of the write is dropped.
  if (armed_) (void)GatewayListenerStore(root_).mark_failed(start_failed_code);
}

std::expected<void, std::string> ActivationGuard::succeeded(const SocketAddress& address) {
  auto applied = GatewayListenerStore(root_).mark_applied(address);
  if (!applied) return code(applied.error());
  // Disarmed only after the store took the address; if mark_applied fails, the destructor still
  // marks the start as failed.
  armed_ = false;
  return {};
}

std::expected<GatewayListenerConfigV1, std::string> status(const std::filesystem::path& root) {
  return texts(GatewayListenerStore(root).load_or_default());
}

std::expected<GatewayListenerConfigV1, std::string> configure(const std::filesystem::path& root,
                                                              GatewayListenerDesiredV1 desired) {
  return texts(GatewayListenerStore(root).configure(std::move(desired)));
}

std::expected<GatewayListenerConfigV1, std::string> recover(const std::filesystem::path& root) {
  return texts(GatewayListenerStore(root).recover());
}

}  // namespace norvane_desktop::gateway_address
