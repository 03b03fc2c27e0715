/*
 * Launches the Codex desktop app for a context the page names by id. The launch target is read
 * from the daemon, the instance's folders are prepared on the blocking pool, and the target is
 * read again; the launch goes ahead only if both readings agree. Each reading is itself guarded:
 * it notes the session's generation, authority and connection status, asks the daemon, and then
 * checks that none of them moved meanwhile. The steps that touch the host are passed in as
 * CodexLaunchSteps, which the bound command owns.
 */
#include "norvane/desktop/commands/codex_desktop_commands.hpp"

#include <boost/json/object.hpp>
#include <cstdint>
#include <optional>
#include <utility>

#include "norvane/desktop/lifecycle/blocking.hpp"
#include "norvane/product_session/agent_discovery.hpp"
#include "norvane/product_session/commands.hpp"

namespace norvane_desktop::commands {

namespace codex_desktop = norvane_product_session::codex_desktop;
namespace codex_instance = norvane_desktop_host_effects::codex_instance;
namespace hub = norvane_product_session::commands;
namespace session = norvane_product_session::session;
using norvane_product_session::authority::NativeConnectionStatus;
using norvane_product_session::commands::context::client_context_invalid;

namespace {

// The session is tested before its authority because the slot can be empty; both cases give
// resident_unavailable. The caller gets a shared pointer, so it can keep the authority after the
// lock is gone.
Result<std::shared_ptr<session::SessionAuthority>> slot_authority(const SessionLock& lock) {
  if (lock.session() == nullptr || lock.session()->authority == nullptr) {
    return std::unexpected(DesktopFailure::from(resident_unavailable));
  }
  return lock.session()->authority;
}

// A difference in any of these fields between the two readings ends the launch with
// agent_status_unverified, even when the context id is the same.
bool same_target(const LaunchTarget& first, const LaunchTarget& second) {
  return first.instance.codex_home == second.instance.codex_home &&
         first.instance.user_data == second.instance.user_data &&
         first.instance.source_codex_home == second.instance.source_codex_home &&
         first.instance.shared_skills == second.instance.shared_skills &&
         first.operation_id == second.operation_id;
}

}  // namespace

Result<LaunchTarget> read_launch_target(const CommandFrame& frame, std::string_view label,
                                        const std::string& context_id) {
  auto context = frame.live_client_context(label);
  if (!context) return std::unexpected(std::move(context).error());
  if (!norvane_product_session::session::agents::valid_context_id(context_id)) {
    return std::unexpected(
        DesktopFailure::from(norvane_product_session::session::agents::agent_input_invalid));
  }
  const SessionScope scope = frame.scope();
  // The generation is noted before the first lock, so a session change at any later point shows up
  // as a different number.
  const std::uint64_t captured = scope.generation();

  // Only the copies are made with the slot held; the daemon is asked without it.
  std::optional<session::Client> client;
  // These copies outlive the inner block. The client serves the unlocked queries, while the
  // authority and its status are what the second locked stage compares against.
  std::shared_ptr<session::SessionAuthority> authority;
  std::optional<NativeConnectionStatus> native;
  {
    auto lock = hub::confirmation_session(scope, captured);
    if (!lock) return std::unexpected(std::move(lock).error());
    auto held = slot_authority(*lock);
    if (!held) return std::unexpected(std::move(held).error());
    authority = std::move(*held);
    client = lock->session()->client;
    native = authority->native_connection();
  }
  // The service status is read before and after the launch entries, so that entries read while the
  // service changed are not used.
  auto before = session::query<session::ClientServiceStatusV1>(*client, "GetClientServiceStatus",
                                                               session::ClientEmptyRequestV1{});
  if (!before) return std::unexpected(std::move(before).error());
  auto entries = codex_desktop::read_launch_entries(*client, context_id);
  if (!entries) return std::unexpected(std::move(entries).error());

  auto lock = hub::confirmation_session(scope, captured);
  if (!lock) return std::unexpected(std::move(lock).error());
  auto held = slot_authority(*lock);
  if (!held) return std::unexpected(std::move(held).error());
  // This compares pointers: a new authority object is refused even if it would report the same
  // status as the old one.
  if (*held != authority) return std::unexpected(DesktopFailure::from(resident_unavailable));
  // This query, unlike the two above, runs with the slot held, and the lock lasts until the target
  // has been built.
  auto after = session::query<session::ClientServiceStatusV1>(
      lock->session()->client, "GetClientServiceStatus", session::ClientEmptyRequestV1{});
  if (!after) return std::unexpected(std::move(after).error());
  // The generation may have moved while the daemon was answering. With 4 captured and 5 read here,
  // the result is confirmation_stale.
  if (scope.generation() != captured) {
    return std::unexpected(DesktopFailure::from(norvane_product_session::confirmation::confirmation_stale));
  }
  // The window's context was live at the start, but the queries take time, so it is asked once
  // more.
  if (!context->is_active()) return std::unexpected(DesktopFailure::from(client_context_invalid));
  if (authority->native_connection() != native) {
    return std::unexpected(DesktopFailure::from(codex_desktop::agent_status_unverified));
  }
  if (auto current = codex_desktop::require_current_service(*before, *after); !current) {
    return std::unexpected(DesktopFailure::from(current.error()));
  }
  // The last argument is true only for a ready connection; any other status, or none, passes
  // false.
  auto target = codex_desktop::launch_target(*entries, context_id, native == NativeConnectionStatus::ready);
  if (!target) return std::unexpected(DesktopFailure::from(target.error()));
  return std::move(*target);
}

bridge::Answer launch_codex_desktop(const CommandFrame& frame, const CodexLaunchSteps& steps,
                                    const bridge::CommandCall& call) {
  auto context_id = argument<std::string>(call, "contextId");
  if (!context_id) return std::move(context_id).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto launched = [&]() -> Result<std::uint64_t> {
    auto first = read_launch_target(frame, call.window_label, *context_id);
    if (!first) return std::unexpected(std::move(first).error());
    // The error's text stays here: the page learns only that the preparation failed.
    auto prepared = lifecycle::on_blocking_pool(
        steps.blocking, [&steps, paths = codex_instance::instance_paths(first->instance)] {
          auto outcome = steps.prepare(paths);
          return outcome ? std::optional(*outcome) : std::nullopt;
        });
    // Two layers are tested: the outer one fails when the pool gave no result, the inner one is
    // empty when prepare itself failed. Both become prepare_failed.
    if (!prepared || !*prepared) {
      return std::unexpected(DesktopFailure::from(codex_instance::prepare_failed));
    }
    // Preparing can take a while, so the target is read afresh with all its checks before anything
    // is started.
    auto second = read_launch_target(frame, call.window_label, *context_id);
    if (!second) return std::unexpected(std::move(second).error());
    if (!same_target(*first, *second)) {
      return std::unexpected(DesktopFailure::from(codex_desktop::agent_status_unverified));
    }
    auto started = lifecycle::on_blocking_pool(
        steps.blocking,
        [&steps, home = std::filesystem::path(first->instance.codex_home),
         data = std::filesystem::path(first->instance.user_data)] { return steps.launch(home, data); });
    // A failure of the pool becomes launch_failed, while an error from the launch step keeps its
    // own code.
    if (!started) return std::unexpected(DesktopFailure::from(codex_instance::launch_failed));
    if (!*started) return std::unexpected(DesktopFailure::from(started->error()));
    // The count comes from the preparation, not the launch. With 2 conflicts the page receives
    // preserved_skills 2.
    return (*prepared)->conflicts;
  }();
  if (!launched) return failure_answer(call, launched.error());
  return success_answer(boost::json::object{{"preserved_skills", *launched}});
}

void bind_codex_desktop_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame,
                                 CodexLaunchSteps steps) {
  // This command needs the steps as well as the frame, so it is bound through a closure that owns
  // both for as long as the binding lives.
  dispatcher.bind("launch_codex_desktop",
                  [frame = std::move(frame), steps = std::move(steps)](const bridge::CommandCall& call) {
                    return launch_codex_desktop(*frame, steps, call);
                  });
}

}  // namespace norvane_desktop::commands
