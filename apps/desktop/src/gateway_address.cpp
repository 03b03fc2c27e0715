/*
 * Reserves the gateway's listening address at startup and turns the listener store's errors into
 * start failures or text codes. A start goes through `reserve`, which compares the stored, applied
 * and recorded addresses, and then through an ActivationGuard, which marks the address applied on
 * success and the start failed otherwise. Status, configure and recover work on the same store
 * under `root` and answer with text codes instead.
 */
#include "norvane/desktop/gateway_address.hpp"

#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace norvane_desktop::gateway_address {

namespace listener = norvane_host_runtime::gateway_listener;
using listener::GatewayListenerError;
using listener::GatewayListenerStore;
using State = listener::GatewayListenerOperationStateV1;

// Less than a page free: not even a small file can be written.
bool disk_full(const std::filesystem::path& root) {
  struct statvfs space {};
  // One free block of 4096 bytes is not full, none is. If the file system cannot be asked, the
  // disk counts as not full, so callers keep their original error.
  return ::statvfs(root.c_str(), &space) == 0 && space.f_bavail * space.f_frsize < 4096;
}

namespace {

std::unexpected<std::string> code(GatewayListenerError error) { return std::unexpected(std::string(listener::text(error))); }
std::unexpected<std::string> code(std::string_view text) { return std::unexpected(std::string(text)); }

template <class T>
std::expected<T, std::string> texts(listener::Result<T> result) {
  if (!result) return code(result.error());
  return std::move(*result);
}

// The same, except that a store that cannot be written because the disk is full says so.
template <class T>
std::expected<T, std::string> saved_texts(const std::filesystem::path& root, listener::Result<T> result) {
  // Only the error for an unavailable store is replaced; others keep their own code even when the
  // disk is full.
  if (!result && result.error() == GatewayListenerError::config_unavailable && disk_full(root)) {
    return code(disk_full_code);
  }
  return texts(std::move(result));
}

// What the file system says about the store's file, in words, for the failures whose code alone does not
// tell what to fix.
std::optional<std::string> cause_of(const std::filesystem::path& root, GatewayListenerError error) {
  const std::filesystem::path path = GatewayListenerStore(root).path();
  if (error == GatewayListenerError::config_unavailable && disk_full(root)) {
    return "There is no space left on the disk that holds Norvane's data (" + root.native() +
           "). Free some space on that disk, then start Norvane again.";
  }
  if (error != GatewayListenerError::config_unreadable) return std::nullopt;
  // Opened just to learn the reason. O_NONBLOCK keeps a pipe at that path from hanging the start,
  // and O_NOFOLLOW makes a symbolic link fail with a reason that gets no words below.
  const int file = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  if (file >= 0) {
    ::close(file);
    // The file opens now, so permissions are not the cause to report.
    return std::nullopt;
  }
  // Kept at once, since later calls may overwrite errno.
  const int reason = errno;
  if (reason != EACCES && reason != EPERM) return std::nullopt;
  return "Norvane cannot read its gateway listener settings in " + path.native() + " (" + std::strerror(reason) +
         "). Give your user read and write access to that file again (chmod 600 on it), then start Norvane again.";
}

std::unexpected<StartFailure> start_failure(const std::filesystem::path& root, GatewayListenerError error) {
  return std::unexpected(StartFailure(start_failure_kind(error), cause_of(root, error)));
}

// The store already names `address` as applied and no change waits for it: only the time would be new.
bool applied_already(const GatewayListenerStore& store, const SocketAddress& address) {
  auto config = store.load();
  if (!config || !*config) return false;
  auto applied = (*config)->applied_address();
  const auto& operation = (*config)->operation;
  // A submitted or restarting operation still needs its outcome written, so skipping the write
  // would lose more than a time.
  const bool pending = operation && (operation->state == State::submitted || operation->state == State::restarting);
  return applied && *applied && **applied == address && !pending;
}

}  // namespace

StartFailureKind start_failure_kind(GatewayListenerError error) {
  switch (error) {
    case GatewayListenerError::config_invalid: return StartFailureKind::gateway_listener_config_invalid;
    case GatewayListenerError::config_unavailable: return StartFailureKind::gateway_listener_config_unavailable;
    case GatewayListenerError::address_unavailable: return StartFailureKind::gateway_listener_address_unavailable;
    case GatewayListenerError::config_unreadable: return StartFailureKind::gateway_listener_config_unreadable;
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new one is left out.
  return StartFailureKind::gateway_listener_config_invalid;
}

std::expected<std::pair<GatewayListenerReservation, SocketAddress>, StartFailure> reserve(
    const std::filesystem::path& root, const std::optional<SocketAddress>& recorded, bool last_known_good_exists) {
  const GatewayListenerStore store(root);
  auto loaded = store.load();
  if (!loaded) return start_failure(root, loaded.error());
  // After an earlier good start a missing store is an error; without one, `reserve` on the store
  // is allowed to go on from nothing.
  if (last_known_good_exists && !*loaded) return failure(StartFailureKind::gateway_listener_config_missing);
  auto reservation = store.reserve();
  if (!reservation) return start_failure(root, reservation.error());
  // Copied out before the reservation is moved into the returned pair.
  const SocketAddress selected = reservation->address();
  // With no earlier good start there is nothing to compare with, so the selected address is taken
  // as it is.
  if (!last_known_good_exists) return std::pair{std::move(*reservation), selected};

  // From here a refusal drops the reservation, which closes its socket.
  if (!recorded) return failure(StartFailureKind::gateway_listener_applied_missing);
  const GatewayListenerConfigV1& config = reservation->config();
  auto applied = config.applied_address();
  if (!applied) return std::unexpected(StartFailure(start_failure_kind(applied.error())));
  if (!*applied) return failure(StartFailureKind::gateway_listener_applied_missing);
  // The store and the caller's record must agree on the last applied address before either can
  // vouch for a start.
  if (!(**applied == *recorded)) return failure(StartFailureKind::gateway_listener_applied_mismatch);
  if (selected == **applied) return std::pair{std::move(*reservation), selected};
  const auto& operation = config.operation;
  // A changed address needs a waiting operation that asks for exactly it. With port 8000 applied
  // and 9000 selected on the same host, the start passes if a submitted or restarting operation
  // desires 9000; a finished operation, or one that desires 9001, is refused.
  if (operation && (operation->state == State::submitted || operation->state == State::restarting)) {
    auto asked = operation->desired.selected_address();
    if (asked && *asked && **asked == selected) return std::pair{std::move(*reservation), selected};
  }
  return failure(StartFailureKind::gateway_listener_change_not_authorized);
}

std::expected<std::pair<GatewayListenerReservation, SocketAddress>, StartFailure> reserve_afresh(
    const std::filesystem::path& root, const SocketAddress& taken, const std::optional<SocketAddress>& recorded,
    bool last_known_good_exists) {
  // The taken port must be forgotten before the second reservation reads the store. If that fails,
  // nothing is reserved; if it succeeds, all checks of `reserve` apply again.
  if (auto forgotten = GatewayListenerStore(root).forget_port(taken.port); !forgotten) {
    return start_failure(root, forgotten.error());
  }
  return reserve(root, recorded, last_known_good_exists);
}

ActivationGuard::~ActivationGuard() {
  // Runs on each way out that did not reach the end of `succeeded`. The result is dropped because
  // a destructor has no caller to tell.
  if (armed_) (void)GatewayListenerStore(root_).mark_failed(start_failed_code);
}

std::expected<void, StartFailure> ActivationGuard::succeeded(const SocketAddress& address) {
  const GatewayListenerStore store(root_);
  auto applied = store.mark_applied(address);
  if (!applied) {
    // A failed write is forgiven only when the store is unavailable for writing yet already names
    // this address with no change waiting. Every other failure returns with the guard still armed,
    // so its destructor marks the start as failed.
    if (applied.error() != GatewayListenerError::config_unavailable || !applied_already(store, address)) {
      return start_failure(root_, applied.error());
    }
    std::fprintf(stderr,
                 "norvane-desktop: the gateway listener %s is unchanged, but the time it was applied could not be "
                 "written to %s; the start goes on\n",
                 address.text().c_str(), store.path().c_str());
  }
  armed_ = false;
  return {};
}

std::expected<GatewayListenerConfigV1, std::string> status(const std::filesystem::path& root) {
  // Uses the plain conversion, so a full disk is not singled out here as it is for configure and
  // recover.
  return texts(GatewayListenerStore(root).load_or_default());
}

std::expected<GatewayListenerConfigV1, std::string> configure(const std::filesystem::path& root,
                                                              GatewayListenerDesiredV1 desired) {
  return saved_texts(root, GatewayListenerStore(root).configure(std::move(desired)));
}

std::expected<GatewayListenerConfigV1, std::string> recover(const std::filesystem::path& root) {
  return saved_texts(root, GatewayListenerStore(root).recover());
}

}  // namespace norvane_desktop::gateway_address
