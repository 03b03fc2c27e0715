#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

// Why the application was launched: by the user, or as a login item. The reason arrives with the system's
// open-application event, which the observer takes by installing its own handler in front of whatever handler
// was there, chaining every event on to it. Linux has no such event: its source installs nothing, so the
// observer reports that it was not chained and the window is presented without a reason.
namespace norvane_desktop_host_effects::launch_reason {

// One open-application event: the launched-as-login-item attribute as the system gives it (none when the
// event has no such attribute or it cannot be read).
struct OpenApplicationEvent {
  std::optional<std::vector<std::uint8_t>> login_item_attribute;
};

using Reply = void*;
using EventHandler = int (*)(const OpenApplicationEvent& event, Reply reply, std::uintptr_t reference);

struct InstalledHandler {
  EventHandler handler = nullptr;
  std::uintptr_t reference = 0;
  friend bool operator==(const InstalledHandler&, const InstalledHandler&) = default;
};

// Where open-application events come from, and the lifecycle notice that the application is about to
// finish launching.
class EventSource {
 public:
  virtual ~EventSource() = default;
  // The handler installed now; none when there is none or the look-up fails.
  virtual std::optional<InstalledHandler> installed() = 0;
  // Installs the handler in place of the current one; false when the system refused.
  virtual bool install(InstalledHandler handler) = 0;
  // Calls `notice` each time the application is about to finish launching (never on Linux).
  virtual void on_will_finish_launching(std::function<void()> notice) = 0;
};

// The Linux source: no open-application event, no lifecycle notice, every install refused.
EventSource& system_event_source();

class LaunchReasonObserver {
 public:
  explicit LaunchReasonObserver(EventSource& source) : source_(source) {}
  LaunchReasonObserver(const LaunchReasonObserver&) = delete;
  LaunchReasonObserver& operator=(const LaunchReasonObserver&) = delete;

  // The one-shot callback for the first open-application event (true: launched as a login item).
  // Replaces a callback stored before.
  void set_on_launch(std::function<void(bool)> callback);
  // Once per observer: re-install the own handler when something replaced it while the application
  // finished launching.
  void observe_lifecycle();
  // True when the own handler was installed.
  bool install_chained();
  // Nothing once an event was dispatched or while the own handler is in place; otherwise installs it again.
  void reinstate();
  // Yes: launched as a login item; no: a normal launch; none: no event yet.
  std::optional<bool> recorded() const;

  // The handler that the source calls; `reference` identifies the observer.
  static int open_application_handler(const OpenApplicationEvent& event, Reply reply, std::uintptr_t reference);

 private:
  InstalledHandler own() const;
  bool own_installed();

  EventSource& source_;
  std::atomic<std::uint8_t> recorded_{0};  // 0 unknown, 1 normal launch, 2 login item
  std::atomic<bool> dispatched_{false};
  mutable std::mutex previous_mutex_;
  std::optional<InstalledHandler> previous_;
  std::mutex on_launch_mutex_;
  std::function<void(bool)> on_launch_;
  std::once_flag observe_once_;
};

// The process's observer, over the system source.
LaunchReasonObserver& process_observer();

}  // namespace norvane_desktop_host_effects::launch_reason

namespace norvane_desktop_host_effects {

std::optional<bool> launch_reason_recorded();

}  // namespace norvane_desktop_host_effects
