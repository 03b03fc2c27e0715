/*
 * Serves the commands that show, check, fetch, cancel and install an application update, over one
 * update state that the bound bodies share. A body first turns away callers from other windows,
 * then tests and changes the phase inside the state's lock, and leaves the lock before slow work
 * begins. The usual road is a check that ends in "available", a download that ends in "ready", and
 * an installation that starts in "waiting" and goes on in its own task after the answer. A cancel
 * changes no phase: it raises a flag beside the state, which a new download or installation lowers
 * again.
 */
#include "norvane/desktop/commands/update_commands.hpp"

#include <memory>
#include <thread>
#include <utility>

#include "norvane/desktop/commands/frame.hpp"

namespace norvane_desktop::commands {

using updates::UpdateInner;
using updates::UpdatePhase;
using updates::UpdateView;

namespace {

bridge::Answer view_answer(const bridge::CommandCall& call, const updates::Result<UpdateView>& view) {
  if (!view) return failure_answer(call, view.error());
  return record_answer(*view);
}

}  // namespace

bridge::Answer update_status(const UpdateServices& services, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return view_answer(call, services.state->view());
}

bridge::Answer update_cancel(const UpdateServices& services, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  updates::Updates& state = *services.state;
  // The phase test and the flag share one lock hold, so the phase cannot move on between them. The
  // answer still shows the running phase, for example "downloading", since raising the flag does
  // not stop the work here.
  auto cancelled = state.locked([&](UpdateInner& inner) -> updates::Result<UpdateView> {
    const UpdatePhase phase = inner.view.phase;
    if (phase != UpdatePhase::downloading && phase != UpdatePhase::verifying && phase != UpdatePhase::waiting)
      return std::unexpected(updates::cancel_unavailable);
    state.cancel_requested() = true;
    return inner.view;
  });
  if (!cancelled) return failure_answer(call, cancelled.error());
  return view_answer(call, *cancelled);
}

bridge::Answer update_check(const UpdateServices& services, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  updates::Updates& state = *services.state;
  // A refused start is answered before the feed is asked; an accepted one hands back the current
  // version that the feed is compared with.
  const auto begun = state.begin(UpdatePhase::checking);
  if (!begun) return failure_answer(call, begun.error());
  // The feed is fetched without the lock, and given up once the application quits.
  const auto found = updates::download::check(services.endpoint(), begun->current_version, state.architecture(),
                                              services.quitting);
  if (!found) {
    // A failed fetch is handed to the state and the command goes on to answer with the state's
    // view, not with a failure of the command.
    state.fail(found.error());
  } else {
    const auto recorded = state.edit([&](UpdateInner& inner) {
      const std::optional<updates::DesktopRelease>& release = *found;
      // A package prepared earlier survives the check only if the feed still names the same
      // version and the same hash. With 1.4.0 prepared and the feed offering 1.4.0 under another
      // hash, the package is dropped and the phase becomes "available"; with no release offered it
      // is dropped too and the phase becomes "current".
      const bool keep = inner.prepared && release && inner.prepared->release.version == release->version &&
                        inner.prepared->release.sha256 == release->sha256;
      if (!keep) inner.prepared.reset();
      inner.view.available = release;
      inner.view.package_ready = keep;
      inner.view.phase = keep ? UpdatePhase::ready : release ? UpdatePhase::available : UpdatePhase::current;
    });
    if (!recorded) return failure_answer(call, recorded.error());
  }
  return view_answer(call, state.view());
}

bridge::Answer update_download(const UpdateServices& services, const bridge::CommandCall& call) {
  namespace download = updates::download;
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  updates::Updates& state = *services.state;
  // The test and the change of phase are one lock hold, so two downloads cannot both start.
  auto started = state.locked([&](UpdateInner& inner) -> updates::Result<updates::DesktopRelease> {
    const UpdatePhase phase = inner.view.phase;
    // "failed" admits a download only while nothing is prepared; with a package at hand the same
    // phase belongs to update_install.
    if ((phase != UpdatePhase::available && phase != UpdatePhase::failed) || inner.prepared)
      return std::unexpected(download::not_ready);
    if (!inner.view.available) return std::unexpected(download::not_available);
    inner.view.phase = UpdatePhase::downloading;
    inner.view.error.reset();
    inner.view.downloaded_bytes = 0;
    // Lowered in the same hold that enters "downloading": from that phase on update_cancel is
    // accepted, and lowering the flag any later could wipe out a cancel just made.
    state.cancel_requested() = false;
    return *inner.view.available;
  });
  // Two layers of result: the outer one fails when the locked call itself fails, the inner one
  // when the test inside refused.
  if (!started) return failure_answer(call, started.error());
  if (!*started) return failure_answer(call, started->error());

  // Without a configured runner for blocking work, the task runs in place on the calling thread.
  const lifecycle::startup::BlockingRunner inline_runner = [](std::function<void()> task) { task(); };
  auto prepared = download::prepare(**started, state,
                                    {services.endpoint(), services.limits, services.staging(),
                                     services.blocking ? services.blocking : inline_runner, services.quitting});
  if (prepared) {
    const auto stored = state.edit([&](UpdateInner& inner) {
      inner.prepared = std::move(*prepared);
      inner.view.phase = UpdatePhase::ready;
      inner.view.package_ready = true;
    });
    if (!stored) return failure_answer(call, stored.error());
  } else if (prepared.error().cancelled) {
    // The progress stays as it was when the cancel was seen.
    const auto back = state.edit([](UpdateInner& inner) { inner.view.phase = UpdatePhase::available; });
    if (!back) return failure_answer(call, back.error());
  } else {
    state.fail(prepared.error().code);
  }
  return view_answer(call, state.view());
}

bridge::Answer update_install(const UpdateServices& services, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  updates::Updates& state = *services.state;
  struct Begun {
    updates::PreparedUpdate prepared;
    UpdateView view;
  };
  // `can_install` is not asked: a prepared update in "ready" or "failed" is what an installation needs.
  auto begun = state.locked([&](UpdateInner& inner) -> updates::Result<Begun> {
    const UpdatePhase phase = inner.view.phase;
    if ((phase != UpdatePhase::ready && phase != UpdatePhase::failed) || !inner.prepared)
      return std::unexpected(updates::install::not_ready);
    inner.view.phase = UpdatePhase::waiting;
    inner.view.error.reset();
    inner.view.recovery.reset();
    state.cancel_requested() = false;
    // The package is copied, not moved out, so the state keeps its own while the task works on
    // this one.
    return Begun{*inner.prepared, inner.view};
  });
  if (!begun) return failure_answer(call, begun.error());
  if (!*begun) return failure_answer(call, begun->error());

  // Taken before `begun` is moved into the task, so the answer shows "waiting" however far the
  // task has come by then.
  const UpdateView waiting = (*begun)->view;
  updates::install::InstallHost host = services.install;
  // A runner set on the install host wins over the general one.
  if (!host.blocking) host.blocking = services.blocking;
  // The task holds its own state handle, host and package, because it can still run after this
  // function and its references are gone.
  std::function<void()> task = [state = services.state, host = std::move(host), begun = std::move(**begun)] {
    updates::install::run_installation(*state, host, begun.prepared);
  };
  if (services.tasks) {
    services.tasks(std::move(task));
  } else {
    // Nothing joins this thread; its outcome can be seen only through the shared state.
    std::thread(std::move(task)).detach();
  }
  return record_answer(waiting);
}

void bind_update_commands(bridge::Dispatcher& dispatcher, UpdateServices services) {
  using Body = bridge::Answer (*)(const UpdateServices&, const bridge::CommandCall&);
  const std::pair<std::string_view, Body> bodies[] = {
      {"update_status", update_status},
      {"update_cancel", update_cancel},
      {"update_check", update_check},
      {"update_download", update_download},
      {"update_install", update_install},
  };
  auto shared = std::make_shared<const UpdateServices>(std::move(services));
  for (const auto& [name, body] : bodies) {
    dispatcher.bind(name, [shared, body](const bridge::CommandCall& call) { return body(*shared, call); });
  }
}

}  // namespace norvane_desktop::commands
