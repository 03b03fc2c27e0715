#pragma once

#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/host_runtime/gateway_listener.hpp"

// The gateway listener across daemon restarts: before each spawn the listen address is reserved and held,
// and checked against what the previous daemon ran with when it left a last-known-good file; after the
// start, the outcome of a pending change goes back into the store. Failures are code texts; a start's
// failures say in words what is wrong with the store's file when the file system tells.
namespace norvane_desktop::gateway_address {

using norvane_host_runtime::gateway_listener::GatewayListenerConfigV1;
using norvane_host_runtime::gateway_listener::GatewayListenerDesiredV1;
using norvane_host_runtime::gateway_listener::GatewayListenerReservation;
using norvane_host_runtime::socket_address::SocketAddress;
using bootstrap::StartFailure;
using bootstrap::StartFailureKind;

inline constexpr char last_known_good_name[] = "gateway.lkg";

// Whether the disk that holds `root` has less than a page free: not even a small file can be written there.
bool disk_full(const std::filesystem::path& root);
// The failure of a change that could not be saved because that disk is full.
inline constexpr char disk_full_code[] = "DATA_DISK_FULL";
inline constexpr char start_failed_code[] = "GATEWAY_START_FAILED";

// The start-up failure a refusal of the listener's store is: the one whose code is the store's own.
StartFailureKind start_failure_kind(norvane_host_runtime::gateway_listener::GatewayListenerError error);

// The held address and the address the daemon is given as "--listen".
std::expected<std::pair<GatewayListenerReservation, SocketAddress>, StartFailure> reserve(
    const std::filesystem::path& root, const std::optional<SocketAddress>& recorded, bool last_known_good_exists);

// A second reservation for a start whose daemon could not listen on `taken`, the port its first
// reservation had chosen itself: another process took it after the release. The listener forgets that
// port and is reserved again as `reserve` does, which chooses another.
std::expected<std::pair<GatewayListenerReservation, SocketAddress>, StartFailure> reserve_afresh(
    const std::filesystem::path& root, const SocketAddress& taken, const std::optional<SocketAddress>& recorded,
    bool last_known_good_exists);

// Armed from a successful reservation until the start has succeeded; dropped armed, it marks the pending
// change failed, so that a later start does not silently take over an address nobody confirmed.
class ActivationGuard {
 public:
  explicit ActivationGuard(std::filesystem::path root) : root_(std::move(root)) {}
  ~ActivationGuard();
  ActivationGuard(const ActivationGuard&) = delete;
  ActivationGuard& operator=(const ActivationGuard&) = delete;

  // Records the address the daemon listens on; the guard stays armed when that fails. When the address is
  // the one applied already and only its time cannot be written (a full disk), the start goes on.
  std::expected<void, StartFailure> succeeded(const SocketAddress& address);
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
