#pragma once

#include <atomic>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <semaphore>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "norvane/desktop/bootstrap/start_failure.hpp"
#include "norvane/desktop/native_diagnostics.hpp"
#include "norvane/host_runtime/storage_progress.hpp"

namespace norvane_product_session::session {
class ProductSession;
}

// What the set-up hook leaves behind for every command: the session slot, the start-up state and the
// confirmation counter. The slot is locked from the moment the start begins until it has stored a session
// or a failure, so a command that needs the daemon waits for the start rather than racing it.
namespace norvane_desktop::lifecycle::startup {

// The product session over a started daemon. Dropping it stops a daemon this process spawned.
class Session {
 public:
  virtual ~Session() = default;
  // Drops the session's open confirmation, stops observing and closes an open subscription check.
  virtual void on_window_closed() = 0;
  // The product session the commands work on; none for a session that holds no daemon client.
  virtual norvane_product_session::session::ProductSession* product_session() { return nullptr; }
};

using StartFailure = bootstrap::StartFailure;
using StartFailureKind = bootstrap::StartFailureKind;

// Set once: only the first failure stays.
class FailureCell {
 public:
  bool set(StartFailure failure);
  std::optional<StartFailure> get() const;
  // The failure's start-up failure code, for the answers that hand it to the page.
  std::optional<std::string> code() const;

 private:
  mutable std::mutex mutex_;
  std::optional<StartFailure> failure_;
};

struct StartupState {
  std::optional<std::filesystem::path> root;
  FailureCell failure;
  // The last phase a storage upgrade at the daemon's start reported; the start stores, the report reads.
  norvane_host_runtime::storage_progress::UpgradePhaseSlot upgrade_phase =
      std::make_shared<norvane_host_runtime::storage_progress::UpgradePhaseCell>();
  std::atomic<bool> exit_requested{false};
};

// The slot's lock is held one holder at a time: the start task for its whole run, then commands, the
// close task and the shutdown task. It is a semaphore because the start takes it on the main thread and
// its task releases it on another.
struct SessionSlot {
  std::binary_semaphore gate{1};
  std::unique_ptr<Session> session;
};

// Holds the slot's lock for a scope.
class SlotLock {
 public:
  explicit SlotLock(SessionSlot& slot) : slot_(&slot) { slot.gate.acquire(); }
  static std::optional<SlotLock> try_take(SessionSlot& slot);
  SlotLock(SlotLock&& other) noexcept : slot_(std::exchange(other.slot_, nullptr)) {}
  SlotLock& operator=(SlotLock&&) = delete;
  ~SlotLock() {
    if (slot_ != nullptr) slot_->gate.release();
  }

 private:
  struct Adopt {};
  SlotLock(SessionSlot& slot, Adopt) : slot_(&slot) {}
  SessionSlot* slot_;
};

struct DesktopState {
  std::shared_ptr<SessionSlot> session = std::make_shared<SessionSlot>();
  std::shared_ptr<StartupState> startup = std::make_shared<StartupState>();
  std::atomic<std::uint64_t> confirmation_generation{0};
  // The registered owners of per-window confirmations; each forgets the window's pending ones.
  std::vector<std::function<void(std::string_view window_label)>> confirmation_cancellers;
};

struct StartArguments {
  std::optional<std::filesystem::path> root;
  // Why there is no root, when there is none.
  bootstrap::StartFailureKind root_failure = bootstrap::StartFailureKind::private_path_unavailable;
  // The held host lock, released when the handle is dropped. The set-up holds a platform file descriptor
  // here, which the resident start takes over.
  std::shared_ptr<void> host_lock;
  bool refused = false;
  // What the daemon start reports to and hands on to the daemon; the start task puts the start-up
  // state's upgrade-phase cell into it.
  native_diagnostics::NativeDiagnostics diagnostics = {};
  // Set by the first exit request; a start that waits for the daemon gives up when it is set.
  std::shared_ptr<std::atomic<bool>> exit_requested = nullptr;
  // Called on the start task once the start has ended, its session or its failure recorded and the slot
  // free again; none when nobody needs to hear of it.
  std::function<void()> settled = nullptr;
};

// The event the page gets the moment the start has ended, ready or failed, so that a page that read the
// start-up state while the daemon still started reads it again at once.
inline constexpr std::string_view settled_event = "norvane-startup-settled";

// Adopts or spawns the daemon and makes the product session; answers the failure otherwise.
using StartResult = std::expected<std::unique_ptr<Session>, StartFailure>;
using ResidentStart = std::function<StartResult(StartArguments&)>;

// Stands in until the daemon start exists: every start fails, so daemon-backed commands answer
// "RESIDENT_UNAVAILABLE" and the start-up report shows the recorded failure.
StartResult resident_start_unavailable(StartArguments& arguments);

using BlockingRunner = std::function<void(std::function<void()>)>;

// Locks the slot, runs the start on the blocking runner and returns at once. The start task stores the
// session or the failure, then releases the lock.
std::shared_ptr<DesktopState> start_session(StartArguments arguments, ResidentStart start, const BlockingRunner& run);

// Ends every waiting confirmation of one window and moves the confirmation generation on.
void expire_window_confirmations(DesktopState& state, std::string_view window_label);

// The codes daemon-backed commands answer with an empty slot.
inline constexpr char resident_unavailable[] = "RESIDENT_UNAVAILABLE";

}  // namespace norvane_desktop::lifecycle::startup
