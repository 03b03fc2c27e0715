// A desktop without a window for the update's end-to-end run. Its start is the desktop's own: first the
// update helper check, then the session on the daemon beside the executable, in the data root the
// environment names. It then runs "update_check", "update_download" and "update_install" through their
// command bodies, and once the installation asks for the exit it drops the session and ends, as the shell
// does. A failure is one line on standard error and exit status 1.

#include <atomic>
#include <boost/json/serialize.hpp>
#include <chrono>
#include <cstdio>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "norvane/desktop/bootstrap/host_lock.hpp"
#include "norvane/desktop/bridge/context.hpp"
#include "norvane/desktop/bootstrap/resident_session.hpp"
#include "norvane/desktop/commands/update_commands.hpp"
#include "norvane/desktop/updates/helper.hpp"
#include "norvane/desktop/updates/installer_control.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/platform/file_descriptor.hpp"

namespace {

namespace bootstrap = norvane_desktop::bootstrap;
namespace bridge = norvane_desktop::bridge;
namespace startup = norvane_desktop::lifecycle::startup;
namespace updates = norvane_desktop::updates;
using namespace std::chrono_literals;

int fail(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  return 1;
}

// Every task on a thread of its own, all joined at the end.
class Threads {
 public:
  void run(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    threads_.emplace_back(std::move(task));
  }
  void join() {
    for (;;) {
      std::vector<std::thread> running;
      {
        std::lock_guard lock(mutex_);
        running.swap(threads_);
      }
      if (running.empty()) return;
      for (auto& thread : running) thread.join();
    }
  }

 private:
  std::mutex mutex_;
  std::vector<std::thread> threads_;
};

// The command's answer, within 60 s.
std::optional<bridge::Answer> call(bridge::Dispatcher& dispatcher, const std::string& command) {
  auto answered = std::make_shared<std::promise<bridge::Answer>>();
  auto answer = answered->get_future();
  bridge::Invocation invocation{
      command, {}, "main", [answered](bridge::Answer given) { answered->set_value(std::move(given)); }};
  if (!dispatcher.dispatch(invocation) || answer.wait_for(60s) != std::future_status::ready)
    return std::nullopt;
  return answer.get();
}

// The helper's start limit the run gives the installation, as the installation reads it.
std::chrono::milliseconds installer_start_limit() {
  return updates::installer::control::start_timing().limit;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto helper = updates::installer::finish_update_if_requested(argc, argv)) return *helper ? 0 : 1;

  const auto root = bridge::local_data_directory_from_environment();
  if (!root) return fail("no data root");
  auto lock = norvane_desktop::bootstrap::acquire_host_lock(*root);
  if (!lock) return fail(std::string(norvane_desktop::bootstrap::code_text(lock.error())));
  Threads threads;
  const auto run = [&threads](std::function<void()> task) { threads.run(std::move(task)); };
  startup::StartArguments arguments;
  arguments.root = root;
  arguments.host_lock = std::make_shared<norvane_platform::FileDescriptor>(std::move(*lock));
  const auto desktop =
      startup::start_session(std::move(arguments), bootstrap::resident_session::start_beside_self, run);

  std::promise<int> exit_requested;
  auto exit_status = exit_requested.get_future();
  std::once_flag exit_once;
  bridge::Dispatcher dispatcher(run);
  norvane_desktop::commands::bind_update_commands(
      dispatcher, {.state = updates::UpdateState::create("0.5.3", root),
                   .blocking = run,
                   .install = {.desktop = desktop,
                               .request_exit =
                                   [&](int status) {
                                     std::call_once(exit_once, [&] { exit_requested.set_value(status); });
                                   }},
                   .tasks = run});

  int status = 0;
  for (const char* command : {"update_check", "update_download", "update_install"}) {
    const auto answer = call(dispatcher, command);
    if (!answer) {
      status = fail(std::string(command) + " did not answer");
      break;
    }
    const auto view = norvane_domain::json::codec::from_value<updates::UpdateView>(answer->body);
    if (!answer->succeeded || !view || view->error) {
      status = fail(std::string(command) + ": " + boost::json::serialize(answer->body));
      break;
    }
  }
  // The installation goes on in its task: it ends in the exit request, or in a failed view. Each of its
  // waits has a bound of its own (the helper's start, which the run may stretch, and the daemon's stop); the
  // limit here lies beyond all of them together, so that only an installation that hangs reaches it.
  const auto deadline = std::chrono::steady_clock::now() + installer_start_limit() + 45s + 60s;
  std::string phase = "none";
  while (status == 0 && exit_status.wait_for(20ms) != std::future_status::ready) {
    if (const auto answer = call(dispatcher, "update_status")) {
      const auto view = norvane_domain::json::codec::from_value<updates::UpdateView>(answer->body);
      if (view) phase = boost::json::serialize(norvane_domain::json::codec::to_value(view->phase));
      if (view && view->phase == updates::UpdatePhase::failed)
        status = fail("update_install: " + view->error.value_or(""));
    }
    if (status == 0 && std::chrono::steady_clock::now() >= deadline)
      status = fail("no exit was requested; the installation was in phase " + phase);
  }
  if (status == 0) status = exit_status.get();
  // The shell's exit: the session leaves its slot, which stops a daemon still running.
  {
    startup::SlotLock held(*desktop->session);
    desktop->session->session.reset();
  }
  threads.join();
  return status;
}
