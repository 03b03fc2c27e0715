#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "norvane/host_runtime/gateway_listener.hpp"

// The gateway listener across daemon restarts: before each spawn the listen address is reserved and held,
// and checked against what the previous daemon ran with when it left a last-known-good file; after the
// start, the outcome of a pending change goes back into the store. Failures are code texts.
namespace norvane_desktop::gateway_address {

using norvane_host_runtime::gateway_listener::GatewayListenerConfigV1;
using norvane_host_runtime::gateway_listener::GatewayListenerDesiredV1;
using norvane_host_runtime::gateway_listener::GatewayListenerReservation;
using norvane_host_runtime::socket_address::SocketAddress;

inline constexpr char last_known_good_name[] = "gateway.lkg";
inline constexpr char start_failed_code[] = "GATEWAY_START_FAILED";

// The held address and the address the daemon is given as "--listen".
std::expected<std::pair<GatewayListenerReservation, SocketAddress>, std::string> reserve(
    const std::filesystem::path& root, const std::optional<SocketAddress>& recorded, bool last_known_good_exists);

// Armed from a successful reservation until the start has succeeded; dropped armed, it marks the pending
// change failed, so that a later start does not silently take over an address nobody confirmed.
class ActivationGuard {
 public:
  explicit ActivationGuard(std::filesystem::path root) : root_(std::move(root)) {}
  ~ActivationGuard();
  ActivationGuard(const ActivationGuard&) = delete;
  ActivationGuard& operator=(const ActivationGuard&) = delete;

  // Records the address the daemon listens on; the guard stays armed when that fails.
  std::expected<void, std::string> succeeded(const SocketAddress& address);
  bool armed() const { return armed_; }

 private:
  std::filesystem::path root_;
  bool armed_ = true;
};

std::expected<GatewayListenerConfigV1, std::string> status(const std::filesystem::path& root);
std::expected<GatewayListenerConfigV1, std::string> configure(const std::filesystem::path& root,
                                                              GatewayListenerDesiredV1 desired);
std::expected<GatewayListenerConfigV1, std::string> recover(const std::filesystem::path& root);

}  // namespace norvane_desktop::gateway_address
