/*
 * Records whether the application was started as a login item, by placing a handler for the
 * open-application event in front of the one already installed. The handler stores the reason,
 * passes the event to the earlier handler, and on the first event calls the callback once. The
 * event source used here reports no handler and refuses installation.
 */
#include "norvane/host_effects/launch_reason.hpp"

namespace norvane_desktop_host_effects::launch_reason {
namespace {

class NoEvents final : public EventSource {
 public:
  std::optional<InstalledHandler> installed() override { return std::nullopt; }
  bool install(InstalledHandler) override { return false; }
  void on_will_finish_launching(std::function<void()>) override {}
};

}  // namespace

EventSource& system_event_source() {
  static NoEvents source;
  return source;
}

LaunchReasonObserver& process_observer() {
  // The source is built before the observer that refers to it, so at exit it is destroyed after
  // the observer.
  static LaunchReasonObserver observer(system_event_source());
  return observer;
}

void LaunchReasonObserver::set_on_launch(std::function<void(bool)> callback) {
  std::lock_guard lock(on_launch_mutex_);
  on_launch_ = std::move(callback);
}

// The reference carries this object's address back to the static handler, so the observer must
// outlive its installation.
InstalledHandler LaunchReasonObserver::own() const {
  return InstalledHandler{&LaunchReasonObserver::open_application_handler, reinterpret_cast<std::uintptr_t>(this)};
}

bool LaunchReasonObserver::own_installed() {
  auto current = source_.installed();
  return current && *current == own();
}

void LaunchReasonObserver::observe_lifecycle() {
  std::call_once(observe_once_, [this] { source_.on_will_finish_launching([this] { reinstate(); }); });
}

bool LaunchReasonObserver::install_chained() {
  // Read before installing; afterwards the source would report this observer's own handler, and
  // the chain would call itself without end. For the same reason reinstate checks own_installed
  // first.
  auto current = source_.installed();
  if (!source_.install(own())) return false;
  std::lock_guard lock(previous_mutex_);
  previous_ = current;
  return true;
}

void LaunchReasonObserver::reinstate() {
  if (dispatched_.load()) return;
  if (own_installed()) return;
  install_chained();
}

// 2 stands for a login start and 1 for another start; any other value means no event has been
// recorded.
std::optional<bool> LaunchReasonObserver::recorded() const {
  switch (recorded_.load()) {
    case 2: return true;
    case 1: return false;
    default: return std::nullopt;
  }
}

int LaunchReasonObserver::open_application_handler(const OpenApplicationEvent& event, Reply reply,
                                                   std::uintptr_t reference) {
  auto& self = *reinterpret_cast<LaunchReasonObserver*>(reference);
  bool login_item = false;
  // A missing or empty attribute counts as an ordinary start.
  if (event.login_item_attribute && !event.login_item_attribute->empty()) {
    login_item = event.login_item_attribute->front() != 0;
  }
  self.recorded_.store(login_item ? 2 : 1);

  // Copied under the lock and called after its release, so the earlier handler does not run with
  // previous_mutex_ held.
  std::optional<InstalledHandler> previous;
  {
    std::lock_guard lock(self.previous_mutex_);
    previous = self.previous_;
  }
  int result = 0;
  if (previous && previous->handler != nullptr) result = previous->handler(event, reply, previous->reference);

  // Later events still update the recorded reason and reach the earlier handler, but do not run
  // the callback.
  if (self.dispatched_.exchange(true)) return result;
  std::lock_guard lock(self.on_launch_mutex_);
  auto callback = std::move(self.on_launch_);
  self.on_launch_ = nullptr;
  if (callback) callback(login_item);
  return result;
}

}  // namespace norvane_desktop_host_effects::launch_reason

namespace norvane_desktop_host_effects {

std::optional<bool> launch_reason_recorded() { return launch_reason::process_observer().recorded(); }

}  // namespace norvane_desktop_host_effects
