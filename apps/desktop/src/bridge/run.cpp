/*
 * Builds the GTK application around one shell, one session state and two thread pools, and carries
 * it from start to exit. The constructor creates the shell, tries for the host lock, starts the
 * session and queues the first showing of the window; run then blocks in the GTK loop. Dispatched
 * commands and shutdown work go to a pool, and what must touch GTK again comes back through
 * run_on_main_loop. Signals and refused starts both end in request_exit, which sets exiting_ once
 * the exit control lets the exit through.
 */
#include "norvane/desktop/bridge/run.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>

#include <csignal>
#include <cstdio>
#include <filesystem>

#include <boost/asio/post.hpp>
#include <boost/asio/thread_pool.hpp>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bridge/shutdown.hpp"

namespace norvane_desktop::bridge {
namespace {

std::filesystem::path running_executable() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error);
}

class DesktopApplication final : public Application {
 public:
  explicit DesktopApplication(RunOptions options)
      : options_(std::move(options)),
        dispatcher_([this](std::function<void()> task) { boost::asio::post(command_pool_, std::move(task)); }) {
    const AssetTable& assets = options_.assets != nullptr ? *options_.assets : embedded_assets();
    shell_ = Shell::create(assets, ShellHooks{[this](Invocation& invocation) { return dispatcher_.dispatch(invocation); },
                                              [this](std::string_view label) { on_close_requested(label); }});
    // Has to come before the test below, because it fills presentation_, which decides whether a
    // window is made.
    set_up();
    // A refused start never shows a window; loading a page would only contend with the running instance
    // for the web engine's storage.
    if (!presentation_.refused) shell_->create_window(main_window_config());
    // An idle source runs only when the loop turns, so on_ready sees a fully constructed object,
    // and it runs once.
    g_idle_add(
        [](gpointer data) -> gboolean {
          static_cast<DesktopApplication*>(data)->on_ready();
          return G_SOURCE_REMOVE;
        },
        this);
    for (int signal_number : {SIGINT, SIGTERM}) {
      // GLib delivers the signal as a main loop callback, not in signal-handler context, so
      // request_exit may use GTK here. The source stays installed, so a second Ctrl+C reaches the
      // exit control too.
      g_unix_signal_add(
          signal_number,
          [](gpointer data) -> gboolean {
            static_cast<DesktopApplication*>(data)->request_exit(0);
            return G_SOURCE_CONTINUE;
          },
          this);
    }
  }

  // Drops the listener first, then waits for the tasks already posted: they use this object's
  // members, which are destroyed only after this body.
  ~DesktopApplication() override {
    reopen_listener_.reset();
    command_pool_.join();
    blocking_pool_.join();
  }

  Shell& shell() override { return *shell_; }
  startup::DesktopState& state() override { return *state_; }
  const launch_presentation::LaunchPresentation& presentation() const override { return presentation_; }
  Dispatcher& dispatcher() override { return dispatcher_; }

  // Needs state_, so it cannot be called before start_session has returned. An exit may take two
  // passes: the first holds it and drops the session on a pool thread, which keeps the main loop
  // free, and the second is queued to the loop once that work is done.
  void request_exit(int status) override {
    switch (exit_control_.on_exit_requested(*state_->startup, *state_->session, status)) {
      case shutdown::ExitDecision::hold_and_start_shutdown:
        boost::asio::post(command_pool_, [this] {
          shutdown::drop_session(*state_->session);
          run_on_main_loop([this] { request_exit(0); });
        });
        return;
      case shutdown::ExitDecision::let_through:
        exiting_ = true;
        // Without a running loop there is nothing to quit, as when a refused start exits from the
        // constructor; exiting_ then makes run skip gtk_main.
        if (gtk_main_level() > 0) gtk_main_quit();
        return;
      case shutdown::ExitDecision::hold:
        return;
    }
  }

  int run() override {
    if (!exiting_) gtk_main();
    return exit_status();
  }

 private:
  int exit_status() const { return exit_control_.exit_status(); }

 public:
  bool exiting() const { return exiting_; }

 private:

  void set_up() {
    startup::StartArguments arguments;
    arguments.root = local_data_directory_from_environment();
    if (!arguments.root) arguments.root_failure = "PRIVATE_PATH_UNAVAILABLE";
    // The exit request of a refused start waits until the state that handles it exists.
    std::optional<int> refused_status;
    if (arguments.root) {
      auto lock = bootstrap::acquire_host_lock(*arguments.root);
      if (lock) {
        arguments.host_lock = std::make_shared<norvane_platform::FileDescriptor>(std::move(*lock));
        // Reached only with the lock held, so a refused start never listens on the socket of the
        // running instance.
        listen_for_reopen(*arguments.root);
      } else if (lock.error() == "DESKTOP_ALREADY_RUNNING") {
        arguments.refused = true;
        refused_status = refuse_second_start(*arguments.root);
      }
    }
    // Reads arguments.refused before the next statement moves arguments away.
    presentation_ = launch_presentation::LaunchPresentation{options_.background, arguments.refused, true};
    state_ = startup::start_session(std::move(arguments), options_.resident_start,
                                    [this](std::function<void()> task) {
                                      boost::asio::post(blocking_pool_, std::move(task));
                                    });
    if (refused_status) request_exit(*refused_status);
  }

  // Returns the exit status of the refused start: 0 when the running instance took the reopen
  // request, otherwise 0 for a background start and 1 for any other.
  int refuse_second_start(const std::filesystem::path& root) {
    if (!options_.background && launch_presentation::formal_main_app_installation(running_executable())) {
      const auto socket = launch_presentation::reopen_socket_path(root);
      if (socket && launch_presentation::request_reopen(*socket)) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(launch_presentation::handed_over_line.size()),
                     launch_presentation::handed_over_line.data());
        return 0;
      }
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(launch_presentation::refusal_line.size()),
                 launch_presentation::refusal_line.data());
    return options_.background ? 0 : 1;
  }

  void listen_for_reopen(const std::filesystem::path& root) {
    const auto socket = launch_presentation::reopen_socket_path(root);
    if (!socket) return;
    // The callback only queues the work, so shell_ is used on the main loop whichever thread the
    // callback runs on.
    reopen_listener_ = launch_presentation::ReopenListener::listen(*socket, [this] {
      run_on_main_loop([this] { shell_->show_window(main_window_label, true); });
    });
  }

  void on_ready() {
    if (launch_presentation::ready_action(presentation_, launch_presentation::LaunchReason::unknown) ==
        launch_presentation::ReadyAction::present_main_window) {
      // A window that is already visible is left alone. For a label without a window is_visible
      // gives nullopt, which passes this test too, and show_window then returns false without
      // effect.
      if (shell_->is_visible(main_window_label) != true) shell_->show_window(main_window_label, false);
    }
  }

  void on_close_requested(std::string_view label) {
    startup::expire_window_confirmations(*state_, label);
    shell_->hide_window(label);
    // Read here and captured by value, so the task works with the generation as it stood at this
    // close, however late a pool thread picks it up.
    const std::uint64_t generation = state_->confirmation_generation.load();
    boost::asio::post(command_pool_, [this, generation] { shutdown::after_window_closed(*state_, generation); });
  }

  RunOptions options_;
  boost::asio::thread_pool command_pool_{4};
  boost::asio::thread_pool blocking_pool_{2};
  Dispatcher dispatcher_;
  std::unique_ptr<Shell> shell_;
  std::shared_ptr<startup::DesktopState> state_;
  launch_presentation::LaunchPresentation presentation_;
  shutdown::ExitControl exit_control_;
  std::unique_ptr<launch_presentation::ReopenListener> reopen_listener_;
  bool exiting_ = false;
};

}  // namespace

std::unique_ptr<Application> Application::create(RunOptions options) {
  return std::make_unique<DesktopApplication>(std::move(options));
}

}  // namespace norvane_desktop::bridge
