#include <future>
#include <memory>
#include <utility>

#include "host_commands_internal.hpp"
#include "norvane/desktop/bridge/shell.hpp"

namespace norvane_desktop::host_commands {
namespace {

class ShellWindow final : public HostWindow {
 public:
  ShellWindow(bridge::Shell& shell, std::function<void(int)> request_exit, std::chrono::milliseconds limit)
      : shell_(shell), request_exit_(std::move(request_exit)), limit_(limit) {}

  bool minimize(std::string_view label) override {
    return on_main_loop([label = std::string(label)](bridge::Shell& shell) {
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
    bridge::run_on_main_loop([request = request_exit_, status] { request(status); });
  }

 private:
  template <class Work>
  bool on_main_loop(Work work) {
    auto done = std::make_shared<std::promise<bool>>();
    auto answered = done->get_future();
    bridge::run_on_main_loop([&shell = shell_, done, work = std::move(work)] { done->set_value(work(shell)); });
    if (answered.wait_for(limit_) != std::future_status::ready) return false;
    return answered.get();
  }

  bridge::Shell& shell_;
  std::function<void(int)> request_exit_;
  std::chrono::milliseconds limit_;
};

}  // namespace

std::shared_ptr<HostWindow> shell_window(bridge::Shell& shell, std::function<void(int status)> request_exit,
                                         std::chrono::milliseconds limit) {
  return std::make_shared<ShellWindow>(shell, std::move(request_exit), limit);
}

void bind_host_commands(bridge::Dispatcher& dispatcher, HostServices services) {
  using Body = bridge::Answer (*)(const HostServices&, const bridge::CommandCall&);
  const std::pair<std::string_view, Body> bodies[] = {
      {"perform_titlebar_double_click", perform_titlebar_double_click},
      {"open_external_url", open_external_url},
      {"quit_desktop", quit_desktop},
      {"diagnostic_status", diagnostic_status},
      {"set_diagnostic_level", set_diagnostic_level},
      {"open_diagnostic_directory", open_diagnostic_directory},
      {"startup_status", startup_status},
      {"open_startup_recovery_directory", open_startup_recovery_directory},
      {"recover_native_connection", recover_native_connection},
  };
  auto shared = std::make_shared<const HostServices>(std::move(services));
  for (const auto& [name, body] : bodies) {
    dispatcher.bind(name, [shared, body](const bridge::CommandCall& call) { return body(*shared, call); });
  }
}

}  // namespace norvane_desktop::host_commands
