/*
 * Connects the host commands to the application: one part carries window, exit and restart
 * requests to the main loop, the other enters the command bodies in the dispatcher. Commands reach
 * the window through the HostWindow interface, whose implementation here queues its work with
 * run_on_main_loop. Minimize and zoom wait a limited time for their result, exit does not wait,
 * and restart waits until the application has ended. The bound handlers share one set of services.
 */
#include <future>
#include <memory>
#include <utility>

#include "host_commands_internal.hpp"
#include "norvane/desktop/bridge/shell.hpp"

namespace norvane_desktop::host_commands {
namespace {

class ShellWindow final : public HostWindow {
 public:
  ShellWindow(bridge::Shell& shell, std::function<void(int)> request_exit,
              std::function<void()> request_restart, std::shared_future<void> application_ended,
              std::chrono::milliseconds limit)
      : shell_(shell),
        request_exit_(std::move(request_exit)),
        request_restart_(std::move(request_restart)),
        application_ended_(std::move(application_ended)),
        limit_(limit) {}

  bool minimize(std::string_view label) override {
    // The label is copied because the caller's view may be gone when the main loop gets to the
    // work.
    return on_main_loop([label = std::string(label)](bridge::Shell& shell) {
      // The window is looked up on the main loop, right before use; a label without a window gives
      // false, which the title-bar command reports as a failed action.
      if (!shell.has_window(label)) return false;
      shell.minimize(label);
      return true;
    });
  }

  bool zoom(std::string_view label) override {
    return on_main_loop([label = std::string(label)](bridge::Shell& shell) {
      if (!shell.has_window(label)) return false;
      shell.zoom(label);
      return true;
    });
  }

  void request_exit(int status) override {
    // The callback is copied into the queued work, so running it does not depend on this object.
    bridge::run_on_main_loop([request = request_exit_, status] { request(status); });
  }

  void request_restart() override {
    bridge::run_on_main_loop([request = request_restart_] { request(); });
    // The process runs its program again once the shutdown has run, and this thread goes with the old image.
    // An application that cannot restart (one made without a restart) lets it go when it is taken down.
    application_ended_.wait();
  }

 private:
  template <class Work>
  bool on_main_loop(Work work) {
    // The promise is shared with the queued work, so work that runs after the wait has given up
    // still has a promise to set.
    auto done = std::make_shared<std::promise<bool>>();
    auto answered = done->get_future();
    bridge::run_on_main_loop([&shell = shell_, done, work = std::move(work)] { done->set_value(work(shell)); });
    // False stands both for work that reported failure and for work that did not finish within the
    // limit.
    if (answered.wait_for(limit_) != std::future_status::ready) return false;
    return answered.get();
  }

  bridge::Shell& shell_;
  std::function<void(int)> request_exit_;
  std::function<void()> request_restart_;
  std::shared_future<void> application_ended_;
  std::chrono::milliseconds limit_;
};

}  // namespace

std::shared_ptr<HostWindow> shell_window(bridge::Shell& shell, std::function<void(int status)> request_exit,
                                         std::function<void()> request_restart,
                                         std::shared_future<void> application_ended,
                                         std::chrono::milliseconds limit) {
  return std::make_shared<ShellWindow>(shell, std::move(request_exit), std::move(request_restart),
                                       std::move(application_ended), limit);
}

void bind_host_commands(bridge::Dispatcher& dispatcher, HostServices services) {
  using Body = bridge::Answer (*)(const HostServices&, const bridge::CommandCall&);
  // The function pointer type makes each body take the services and the call. A new command needs
  // a row here as well as its declaration and definition.
  const std::pair<std::string_view, Body> bodies[] = {
      {"perform_titlebar_double_click", perform_titlebar_double_click},
      {"open_external_url", open_external_url},
      {"quit_desktop", quit_desktop},
      {"restart_desktop", restart_desktop},
      {"diagnostic_status", diagnostic_status},
      {"set_diagnostic_level", set_diagnostic_level},
      {"open_diagnostic_directory", open_diagnostic_directory},
      {"startup_status", startup_status},
      {"open_startup_recovery_directory", open_startup_recovery_directory},
      {"recover_native_connection", recover_native_connection},
      {"gateway_listener_status", gateway_listener_status},
      {"gateway_listener_apply", gateway_listener_apply},
      {"gateway_listener_recover", gateway_listener_recover},
      {"subscription_proxy_status", subscription_proxy_status},
      {"subscription_proxy_apply", subscription_proxy_apply},
      {"cli_entry_status", cli_entry_status},
      {"cli_entry_install", cli_entry_install},
      {"cli_entry_remove", cli_entry_remove},
  };
  // Each handler holds a reference to this one const copy, so the services live as long as a
  // handler does, past the return of this function.
  auto shared = std::make_shared<const HostServices>(std::move(services));
  for (const auto& [name, body] : bodies) {
    dispatcher.bind(name, [shared, body](const bridge::CommandCall& call) { return body(*shared, call); });
  }
}

}  // namespace norvane_desktop::host_commands
