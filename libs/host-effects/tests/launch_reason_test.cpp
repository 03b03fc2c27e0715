#include "norvane/host_effects/launch_reason.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace norvane_desktop_host_effects::launch_reason {
namespace {

// Stands in for the system's event registry: one installed handler, and the lifecycle notices.
class FakeEvents : public EventSource {
 public:
  std::optional<InstalledHandler> installed() override { return current; }
  // A refusal leaves the current handler and the count as they were. Tests that assign `current`
  // directly bypass the count, so `installs` counts just the observer's own installs.
  bool install(InstalledHandler handler) override {
    if (refuse) return false;
    current = handler;
    ++installs;
    return true;
  }
  void on_will_finish_launching(std::function<void()> notice) override { notices.push_back(std::move(notice)); }

  // Needs an installed handler, since `current` is dereferenced unchecked. The reference stored
  // with the handler is handed back to it, as a chained call must also do.
  int deliver(std::optional<std::vector<std::uint8_t>> attribute) {
    return current->handler(OpenApplicationEvent{std::move(attribute)}, nullptr, current->reference);
  }
  void finish_launching() {
    for (auto& notice : notices) notice();
  }

  std::optional<InstalledHandler> current;
  std::vector<std::function<void()>> notices;
  bool refuse = false;
  int installs = 0;
};

std::vector<std::uintptr_t> other_calls;
// The 7 differs from the 0 returned when there is no handler to chain to, so a 7 from deliver
// shows that the event got this far.
int other_handler(const OpenApplicationEvent&, Reply, std::uintptr_t reference) {
  other_calls.push_back(reference);
  return 7;
}

TEST(LaunchReason, FirstEventCallsBackOnceAndEveryEventIsChained) {
  other_calls.clear();
  FakeEvents events;
  events.current = InstalledHandler{&other_handler, 41};
  LaunchReasonObserver observer(events);
  std::vector<bool> launches;
  observer.set_on_launch([&](bool login_item) { launches.push_back(login_item); });
  EXPECT_EQ(observer.recorded(), std::nullopt);
  ASSERT_TRUE(observer.install_chained());

  EXPECT_EQ(events.deliver(std::vector<std::uint8_t>{1}), 7);
  EXPECT_EQ(observer.recorded(), true);
  // The second event changes the record from true to false, yet `launches` keeps its single true:
  // the callback belongs to the first event alone.
  EXPECT_EQ(events.deliver(std::nullopt), 7);
  EXPECT_EQ(observer.recorded(), false);
  EXPECT_EQ(launches, std::vector<bool>{true});
  EXPECT_EQ(other_calls, (std::vector<std::uintptr_t>{41, 41}));
}

TEST(LaunchReason, EventWithoutAttributeIsNormalLaunchWithoutPrevious) {
  FakeEvents events;
  LaunchReasonObserver observer(events);
  std::vector<bool> launches;
  observer.set_on_launch([&](bool login_item) { launches.push_back(login_item); });
  ASSERT_TRUE(observer.install_chained());
  // An attribute that is present but empty counts as a normal launch too.
  EXPECT_EQ(events.deliver(std::vector<std::uint8_t>{}), 0);
  EXPECT_EQ(observer.recorded(), false);
  EXPECT_EQ(launches, std::vector<bool>{false});
}

TEST(LaunchReason, LifecycleReinstallsOverAnotherHandlerButNeverOverItself) {
  other_calls.clear();
  FakeEvents events;
  LaunchReasonObserver observer(events);
  observer.observe_lifecycle();
  // A repeated call must not register a second notice.
  observer.observe_lifecycle();
  ASSERT_EQ(events.notices.size(), 1u);
  ASSERT_TRUE(observer.install_chained());

  // The observer's handler is still current here, so neither path installs again; chaining the
  // handler to itself would make an event loop forever.
  events.finish_launching();
  observer.reinstate();
  EXPECT_EQ(events.installs, 1);

  // Something installs its own handler over ours while the application finishes launching.
  events.current = InstalledHandler{&other_handler, 5};
  events.finish_launching();
  EXPECT_EQ(events.installs, 2);
  // The 7 and the reference 5 show that reinstalling took the newcomer as the handler to chain to.
  EXPECT_EQ(events.deliver(std::nullopt), 7);
  EXPECT_EQ(other_calls, std::vector<std::uintptr_t>{5});

  // After the first dispatch nothing is installed again.
  events.current = InstalledHandler{&other_handler, 6};
  observer.reinstate();
  EXPECT_EQ(events.installs, 2);
}

TEST(LaunchReason, RefusedInstallLeavesTheReasonUnknown) {
  FakeEvents events;
  events.refuse = true;
  LaunchReasonObserver observer(events);
  EXPECT_FALSE(observer.install_chained());
  EXPECT_EQ(observer.recorded(), std::nullopt);
  // The system source on this platform has no open-application event.
  EXPECT_FALSE(process_observer().install_chained());
  EXPECT_EQ(launch_reason_recorded(), std::nullopt);
}

}  // namespace
}  // namespace norvane_desktop_host_effects::launch_reason
