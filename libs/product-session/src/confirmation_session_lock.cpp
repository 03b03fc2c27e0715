#include "norvane/product_session/confirmation.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"

namespace norvane_product_session::confirmation {

std::expected<SessionLock, DesktopFailure> lock_current_session(const SessionScope& scope, std::uint64_t captured) {
  SessionLock lock = scope.lock();
  if (scope.generation() != captured) {
    lock.release();
    return std::unexpected(DesktopFailure::from(confirmation_stale));
  }
  return lock;
}

}  // namespace norvane_product_session::confirmation
