#include "norvane/desktop/run.hpp"

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <malloc.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <future>
#include <optional>
#include <thread>
#include <vector>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/lifecycle/diagnostics.hpp"
#include "norvane/desktop/lifecycle/process_guard.hpp"
#include "norvane/desktop/lifecycle/restart.hpp"
#include "norvane/desktop/lifecycle/shutdown.hpp"
#include "norvane/desktop/lifecycle/start_trace.hpp"
#include "norvane/desktop/lifecycle/task_pool.hpp"
#include "norvane/desktop/commands/agent_home_commands.hpp"
#include "norvane/desktop/commands/agent_commands.hpp"
#include "norvane/desktop/commands/catalog_commands.hpp"
#include "norvane/desktop/commands/codex_desktop_commands.hpp"
#include "norvane/desktop/commands/classifier_commands.hpp"
#include "norvane/desktop/commands/decision_commands.hpp"
#include "norvane/desktop/commands/compute_budget_commands.hpp"
#include "norvane/desktop/commands/compute_save_commands.hpp"
#include "norvane/desktop/commands/model_feed_commands.hpp"
#include "norvane/desktop/commands/model_connection_commands.hpp"
#include "norvane/desktop/commands/native_network_commands.hpp"
#include "norvane/desktop/commands/plan_commands.hpp"
#include "norvane/desktop/commands/session_commands.hpp"
#include "norvane/desktop/commands/observation_commands.hpp"
#include "norvane/desktop/commands/subscription_commands.hpp"
#include "norvane/desktop/commands/subscription_followup_commands.hpp"
#include "norvane/desktop/commands/update_commands.hpp"
#include "norvane/desktop/commands/worker_dependency_commands.hpp"
#include "norvane/desktop/commands/worker_task_commands.hpp"
#include "norvane/product_session/commands/web_confirmation.hpp"
#include "norvane/desktop/host_commands/host_commands.hpp"
#include "norvane/host_effects/login_item.hpp"
#include "norvane/diagnostics/panic.hpp"

namespace norvane_desktop {
namespace {

// The application puts the shell's side and the desktop's own parts together.
using bridge::AssetTable;
using bridge::embedded_assets;
using bridge::Invocation;
using bridge::local_data_directory_from_environment;
using bridge::main_window_config;
using bridge::Dispatcher;
using bridge::main_window_label;
using bridge::run_on_main_loop;
using bridge::Shell;
using bridge::ShellHooks;
using bridge::version_text;
using bridge::WindowConfig;
namespace diagnostics = lifecycle::diagnostics;

// The web engine's storage and cache, inside the data root.
constexpr char web_storage_name[] = "web";

// What commands allocate and free again (arguments, answers, the records between) stays in the allocator's
// free lists, spread over the arenas of the pool threads that ran them, and the process would keep it. A
// while after commands ran, once per such while, the free pages go back to the system, off the main loop.
// The allocator gives each thread that meets contention an arena of its own, up to eight per core, and each
// keeps what it freed. The command pools' threads come and go with bursts of commands, which leave their
// arenas holding memory; two arenas serve a desktop's few concurrent commands.
constexpr int heap_arenas = 2;

// The command groups that need only the dispatcher and the commands' frame; the groups that need more
// (the save dialog, a pool for blocking work, the update's services) are bound one by one below.
using FrameBinder = void (*)(Dispatcher&, std::shared_ptr<const commands::CommandFrame>);
constexpr FrameBinder frame_commands[] = {
    commands::bind_session_commands,
    commands::bind_plan_commands,
    commands::bind_worker_task_commands,
    [](Dispatcher& dispatcher, std::shared_ptr<const commands::CommandFrame> frame) {
      commands::bind_worker_dependency_commands(dispatcher, std::move(frame));
    },
    commands::bind_observation_commands,
    commands::bind_catalog_commands,
    commands::bind_classifier_commands,
    commands::bind_compute_save_commands,
    commands::bind_subscription_commands,
    commands::bind_model_feed_commands,
    commands::bind_model_connection_commands,
    commands::bind_subscription_followup_commands,
    commands::bind_compute_budget_commands,
    commands::bind_native_network_commands,
    commands::bind_agent_home_commands,
    commands::bind_agent_commands,
};

class HeapTrim {
 public:
  explicit HeapTrim(std::function<void(std::function<void()>)> run) : run_(std::move(run)) {}
  HeapTrim(const HeapTrim&) = delete;
  HeapTrim& operator=(const HeapTrim&) = delete;
  ~HeapTrim() {
    if (source_ != 0) g_source_remove(source_);
  }

  void after_command() {
    if (source_ != 0) return;
    source_ = g_timeout_add(
        delay_ms,
        [](gpointer data) -> gboolean {
          auto* self = static_cast<HeapTrim*>(data);
          self->source_ = 0;
          self->run_([] { ::malloc_trim(0); });
          return G_SOURCE_REMOVE;
        },
        this);
  }

 private:
  static constexpr guint delay_ms = 1000;
  std::function<void(std::function<void()>)> run_;
  guint source_ = 0;
};

class DesktopApplication final : public Application {
 public:
  explicit DesktopApplication(RunOptions options)
      : options_(std::move(options)),
        dispatcher_([this](std::function<void()> task) { command_pool_.post(std::move(task)); }) {
    ::mallopt(M_ARENA_MAX, heap_arenas);
    // Before the set-up can spawn a daemon: from then on a termination signal must take the exit road,
    // which stops that daemon, rather than end the process where it stands.
    for (int signal_number : {SIGINT, SIGTERM}) {
      signal_sources_.push_back(g_unix_signal_add(
          signal_number,
          [](gpointer data) -> gboolean {
            static_cast<DesktopApplication*>(data)->request_exit(0);
            return G_SOURCE_CONTINUE;
          },
          this));
      // Held blocked from the start of main, the signal arrives through a descriptor instead.
      if (const guint held = lifecycle::process_guard::watch_held_signal(signal_number, [this] { request_exit(0); })) {
        signal_sources_.push_back(held);
      }
    }
    lifecycle::start_trace::mark("application");
    // The set-up starts the daemon on a thread of the blocking pool; it comes before the shell, so that the
    // daemon's spawn and its own start take the second core while this thread sets up the toolkit's
    // settings and the web engine, before the engine's processes start and need both. The engine's
    // switches are set in the environment first, while no other thread of ours reads it.
    Shell::prepare_engine();
    set_up();
    const AssetTable& assets = options_.assets != nullptr ? *options_.assets : embedded_assets();
    shell_ = Shell::create(assets,
                           ShellHooks{[this](Invocation& invocation) {
                                        if (closing_) return false;
                                        heap_trim_.after_command();
                                        return dispatcher_.dispatch(invocation);
                                      },
                                      [this](std::string_view label) {
                                        if (!closing_) on_close_requested(label);
                                      },
                                      [this] {
                                        if (!closing_) request_exit(0);
                                      }},
                           root_private_ ? std::optional(*root_ / web_storage_name) : std::nullopt);
    // The page is requested as soon as the start is known not to be refused: the engine starts its web
    // process and loads the page meanwhile, while the commands are bound below. No command can come before
    // this constructor returns to the main loop, which delivers the page's messages.
    // A refused start never shows a window; loading a page would only contend with the running instance
    // for the web engine's storage.
    if (!presentation_.refused) shell_->create_window(traced_main_window_config());
    lifecycle::start_trace::mark("page requested");
    frame_ = commands::CommandFrame::create(state_, commands::shell_windows(*shell_), diagnostics_->runtime().handle());
    for (const auto bind : frame_commands) bind(dispatcher_, frame_);
    commands::bind_decision_commands(dispatcher_, frame_, commands::shell_save_file_dialog(*shell_));
    commands::bind_codex_desktop_commands(
        dispatcher_, frame_, {.blocking = [this](std::function<void()> task) { blocking_pool_.post(std::move(task)); }});
    const auto host_window = host_commands::shell_window(
        *shell_, [this](int status) { request_exit(status); }, [this] { request_restart(); },
        ended_.get_future().share());
    host_commands::bind_host_commands(
        dispatcher_, {state_, *diagnostics_, host_window,
                      [this](std::function<void()> task) { blocking_pool_.post(std::move(task)); }});
    auto update_state = updates::UpdateState::create(version_text, root_);
    // What earlier updates left is removed once, off the main loop.
    blocking_pool_.post([update_state] {
      updates::prune_leftovers(*update_state, norvane_desktop_host_effects::host_tools::build_layout);
    });
    commands::bind_update_commands(
        dispatcher_,
        {.state = update_state,
         .blocking = [this](std::function<void()> task) { blocking_pool_.post(std::move(task)); },
         .install = {.desktop = state_,
                     .request_exit = [host_window](int status) { host_window->request_exit(status); },
                     .diagnostics = [this] { return diagnostics_->startup(); }},
         .tasks = [this](std::function<void()> task) { command_pool_.post(std::move(task)); },
         .quitting = [state = state_] { return state->startup->exit_requested.load(); }});
    lifecycle::start_trace::mark("commands bound");
    ready_source_ = g_idle_add(
        [](gpointer data) -> gboolean {
          auto* application = static_cast<DesktopApplication*>(data);
          application->ready_source_ = 0;
          application->on_ready();
          return G_SOURCE_REMOVE;
        },
        this);
  }

  ~DesktopApplication() override {
    // The main loop may outlive this application (tests make several in one process): none of its
    // sources may call into it afterwards.
    if (ready_source_ != 0) g_source_remove(ready_source_);
    for (guint source : signal_sources_) g_source_remove(source);
    reopen_listeners_.clear();
    closing_ = true;
    // A command still waiting in a restart request is let go: this process does not run its program again.
    ended_.set_value();
    // A command waiting for the user's answer in a dialog gets none, so that its task can end.
    shell_->close_dialogs();
    // A task may wait for an answer from the main loop, so the loop keeps turning while the pools finish;
    // what the tasks queued for it last then runs while everything it refers to still exists. A question a
    // task asks in the page meanwhile is answered at once as declined: the page that would show it closes.
    std::atomic<bool> joined = false;
    std::thread joiner([this, &joined] {
      command_pool_.join();
      blocking_pool_.join();
      joined = true;
      g_main_context_wakeup(nullptr);
    });
    for (expire_questions(); !joined; expire_questions()) g_main_context_iteration(nullptr, TRUE);
    joiner.join();
    for (int turn = 0; turn < 1000 && g_main_context_pending(nullptr); ++turn) g_main_context_iteration(nullptr, FALSE);
  }

  Shell& shell() override { return *shell_; }
  void request_web_confirmation_for_testing(
      norvane_product_session::web_confirmation::WebConfirmationPrompt prompt,
      std::function<void(bool)> done) override {
    command_pool_.post([frame = frame_, prompt = std::move(prompt), done = std::move(done)]() mutable {
      const bool accepted = norvane_product_session::commands::web_confirmation::request_web_confirmation(
          frame->client_context(main_window_label), std::move(prompt));
      run_on_main_loop([done = std::move(done), accepted] { done(accepted); });
    });
  }
  lifecycle::startup::DesktopState& state() override { return *state_; }
  const lifecycle::launch_presentation::LaunchPresentation& presentation() const override { return presentation_; }
  Dispatcher& dispatcher() override { return dispatcher_; }

  void request_exit(int status) override { exit_requested(status, false); }
  void request_restart() override { exit_requested(0, true); }

  void exit_requested(int status, bool restart) {
    switch (exit_control_.on_exit_requested(*state_->startup, *state_->session, status, restart)) {
      case lifecycle::shutdown::ExitDecision::hold_and_start_shutdown:
        // The exit waits for every command to end, and the page closes with the window: a command that
        // waits for the user's answer to a question gets it now, as declined, rather than at the end of
        // the question's window.
        expire_questions();
        command_pool_.post([this] {
          lifecycle::shutdown::drop_session(*state_->session);
          exit_control_.shutdown_finished();
          run_on_main_loop([this] { request_exit(0); });
        });
        return;
      case lifecycle::shutdown::ExitDecision::let_through:
        exiting_ = true;
        if (gtk_main_level() > 0) gtk_main_quit();
        return;
      case lifecycle::shutdown::ExitDecision::hold:
        return;
    }
  }

  int run() override {
    if (!exiting_) gtk_main();
    const bool restarting = exit_control_.restart_requested() && options_.restart;
    // The final exit: what the log still has queued goes to disk.
    if (!restarting) {
      diagnostics_->shutdown();
      return exit_status();
    }
    // Before a restart, what a full disk did not take goes to the new image, and the new image opens its
    // window as the user left this one.
    lifecycle::restart::keep_log_records(diagnostics_->shutdown_handing_over());
    if (const auto geometry = shell_->window_geometry(main_window_label)) {
      lifecycle::restart::keep_window_note({geometry->width, geometry->height, geometry->maximized});
    }
    options_.restart();
    std::fputs("norvane-desktop: the restart failed\n", stderr);
    return exit_status();
  }

 private:
  int exit_status() const { return exit_control_.exit_status(); }

 public:
  bool exiting() const { return exiting_; }

 private:

  void set_up() {
    lifecycle::startup::StartArguments arguments;
    arguments.root = root_;
    // The log comes first, so that everything after it, the daemon's start included, is recorded; the
    // daemon writes its own log beside it. A root that is not private gets none: the host lock below
    // refuses the start.
    diagnostics_ = diagnostics::DiagnosticsState::start(root_private_ ? root_ : std::nullopt,
                                                        lifecycle::restart::take_inherited_log_records());
    static_cast<void>(norvane_diagnostics::panic::install_panic_hook(diagnostics_->runtime().handle(),
                                                                     diagnostics_->runtime().fatal_flush()));
    arguments.diagnostics = diagnostics_->startup();
    // The exit request of a refused start waits until the state that handles it exists.
    std::optional<int> refused_status;
    if (arguments.root) {
      auto lock = bootstrap::acquire_host_lock(*arguments.root);
      if (lock) {
        arguments.host_lock = std::make_shared<norvane_platform::FileDescriptor>(std::move(*lock));
        listen_for_reopen(*arguments.root);
        // A login entry an older build wrote would open the window at every login; the running copy
        // rewrites it as a login start. Outside an installation there is none to bring up to date.
        blocking_pool_.post([] { static_cast<void>(norvane_desktop_host_effects::bring_main_app_login_item_up_to_date()); });
      } else if (lock.error() == bootstrap::StartFailureKind::desktop_already_running) {
        arguments.refused = true;
        refused_status = refuse_second_start(*arguments.root);
      }
    }
    // The page hears the moment the start ends: one that read "starting" reads again at once.
    arguments.settled = [this] {
      run_on_main_loop([this] {
        if (!closing_ && shell_) shell_->emit(main_window_label, lifecycle::startup::settled_event, boost::json::object());
      });
    };
    presentation_ = lifecycle::launch_presentation::LaunchPresentation{options_.background, arguments.refused, true};
    state_ = lifecycle::startup::start_session(std::move(arguments), options_.resident_start,
                                    [this](std::function<void()> task) {
                                      blocking_pool_.post(std::move(task));
                                    });
    if (refused_status) request_exit(*refused_status);
  }

  // The user who starts Norvane again while it runs sees its window: the request starts no process, so a
  // copy outside an installation (a build tree) hands over too.
  int refuse_second_start(const std::filesystem::path& root) {
    if (!options_.background) {
      const auto sockets = lifecycle::launch_presentation::reopen_socket_paths(root);
      if (!sockets.empty() && lifecycle::launch_presentation::hand_over_reopen(sockets)) {
        std::fprintf(stderr, "%.*s\n", static_cast<int>(lifecycle::launch_presentation::handed_over_line.size()),
                     lifecycle::launch_presentation::handed_over_line.data());
        return 0;
      }
    }
    std::fprintf(stderr, "%.*s\n", static_cast<int>(lifecycle::launch_presentation::refusal_line.size()),
                 lifecycle::launch_presentation::refusal_line.data());
    return options_.background ? 0 : 1;
  }

  void listen_for_reopen(const std::filesystem::path& root) {
    for (const auto& socket : lifecycle::launch_presentation::reopen_socket_paths(root)) {
      auto listener = lifecycle::launch_presentation::ReopenListener::listen(
          socket, [this] { run_on_main_loop([this] { shell_->show_window(main_window_label, true); }); });
      if (listener) reopen_listeners_.push_back(std::move(listener));
    }
  }

  // The main window; while the start is traced its page marks its own steps too.
  static WindowConfig traced_main_window_config() {
    WindowConfig config = main_window_config();
    // After a restart, the size the user gave the window before it, never below the window's least.
    if (const auto note = lifecycle::restart::inherited_window_note()) {
      config.width = std::max(note->width, config.min_width);
      config.height = std::max(note->height, config.min_height);
      config.maximized = note->maximized;
    }
    if (lifecycle::start_trace::enabled()) config.url += "?" + std::string(lifecycle::start_trace::page_query);
    return config;
  }

  void on_ready() {
    lifecycle::start_trace::mark("ready");
    if (lifecycle::launch_presentation::ready_action(presentation_, lifecycle::launch_presentation::LaunchReason::unknown) ==
        lifecycle::launch_presentation::ReadyAction::present_main_window) {
      if (shell_->is_visible(main_window_label) != true) shell_->show_window(main_window_label, false);
    }
  }

  // Declines every question the page shows or is about to show.
  void expire_questions() {
    if (state_) lifecycle::startup::expire_window_confirmations(*state_, main_window_label);
  }

  void on_close_requested(std::string_view label) {
    lifecycle::startup::expire_window_confirmations(*state_, label);
    shell_->hide_window(label);
    const std::uint64_t generation = state_->confirmation_generation.load();
    command_pool_.post([this, generation] { lifecycle::shutdown::after_window_closed(*state_, generation); });
  }

  RunOptions options_;
  std::optional<std::filesystem::path> root_ = local_data_directory_from_environment();
  // Nothing is made inside the data root (the log, the web engine's storage) before it is known to be ours
  // and private.
  bool root_private_ = root_ && bootstrap::private_dir(*root_).has_value();
  // Commands never wait behind one another: a command may wait long for the daemon or for the user, while the
  // page's polls and quick reads must still answer. Blocking host work (opening files and links, staging an
  // update) has a pool of its own, so a long one holds up nothing else.
  lifecycle::TaskPool command_pool_{{.resting = 4, .ceiling = 64}};
  lifecycle::TaskPool blocking_pool_{{.resting = 2, .ceiling = 64}};
  HeapTrim heap_trim_{[this](std::function<void()> task) { blocking_pool_.post(std::move(task)); }};
  Dispatcher dispatcher_;
  std::unique_ptr<Shell> shell_;
  std::shared_ptr<commands::CommandFrame> frame_;
  std::optional<diagnostics::DiagnosticsState> diagnostics_;
  std::shared_ptr<lifecycle::startup::DesktopState> state_;
  lifecycle::launch_presentation::LaunchPresentation presentation_;
  lifecycle::shutdown::ExitControl exit_control_;
  std::vector<std::unique_ptr<lifecycle::launch_presentation::ReopenListener>> reopen_listeners_;
  bool exiting_ = false;
  std::promise<void> ended_;
  // Set while the application is being destroyed: the page's calls and close requests are no longer taken.
  bool closing_ = false;
  guint ready_source_ = 0;
  std::vector<guint> signal_sources_;
};

}  // namespace

std::unique_ptr<Application> Application::create(RunOptions options) {
  return std::make_unique<DesktopApplication>(std::move(options));
}

}  // namespace norvane_desktop
