#pragma once

#include <atomic>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "norvane/diagnostics/context.hpp"
#include "norvane/product_session/failure.hpp"

namespace norvane_product_session::session {
class ProductSession;
}

// Taking the session lock on behalf of a command that must not act on a session whose confirmations were
// expired after the command began.
namespace norvane_product_session::confirmation {

using failure::DesktopFailure;

// The held lock of the desktop's session slot. The session is null while the slot is empty. Released when
// dropped or by `release`.
class SessionLock {
 public:
  SessionLock(session::ProductSession* session, std::function<void()> release)
      : session_(session), release_(std::move(release)) {}
  SessionLock(SessionLock&& other) noexcept
      : session_(std::exchange(other.session_, nullptr)), release_(std::exchange(other.release_, {})) {}
  SessionLock& operator=(SessionLock&&) = delete;
  SessionLock(const SessionLock&) = delete;
  ~SessionLock() { release(); }

  session::ProductSession* session() const { return session_; }
  void release() {
    session_ = nullptr;
    if (auto release = std::exchange(release_, {})) release();
  }

 private:
  session::ProductSession* session_;
  std::function<void()> release_;
};

// What a desktop command hands to session code: its way into the slot, the recorded start-up failure, the
// desktop's one confirmation-expiry counter (every expiry of a window's confirmations moves it on) and the
// diagnostics. Everything is borrowed from the desktop's state.
struct SessionScope {
  // Waits for the slot's lock.
  std::function<SessionLock()> lock;
  std::function<std::optional<std::string>()> startup_failure;
  const std::atomic<std::uint64_t>* expiry_generation = nullptr;
  norvane_diagnostics::context::DiagnosticHandle diagnostics;

  std::uint64_t generation() const { return expiry_generation->load(); }
};

inline constexpr char resident_unavailable[] = "RESIDENT_UNAVAILABLE";

// Waits for the slot's lock, then keeps it only while no expiry happened since `captured`: otherwise the lock
// is released and the answer is "CONFIRMATION_STALE". The slot may be empty; the caller checks.
std::expected<SessionLock, DesktopFailure> lock_current_session(const SessionScope& scope, std::uint64_t captured);

}  // namespace norvane_product_session::confirmation
