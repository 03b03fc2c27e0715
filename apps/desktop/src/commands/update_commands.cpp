#include "norvane/desktop/commands/update_commands.hpp"

#include <memory>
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
  const auto begun = state.begin(UpdatePhase::checking);
  if (!begun) return failure_answer(call, begun.error());
  // The feed is fetched without the lock.
  const auto found = updates::download::check(services.endpoint(), begun->current_version);
  if (!found) {
    state.fail(found.error());
  } else {
    const auto recorded = state.edit([&](UpdateInner& inner) {
      const std::optional<updates::DesktopRelease>& release = *found;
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

void bind_update_commands(bridge::Dispatcher& dispatcher, UpdateServices services) {
  using Body = bridge::Answer (*)(const UpdateServices&, const bridge::CommandCall&);
  const std::pair<std::string_view, Body> bodies[] = {
      {"update_status", update_status},
      {"update_cancel", update_cancel},
      {"update_check", update_check},
  };
  auto shared = std::make_shared<const UpdateServices>(std::move(services));
  for (const auto& [name, body] : bodies) {
    dispatcher.bind(name, [shared, body](const bridge::CommandCall& call) { return body(*shared, call); });
  }
}

}  // namespace norvane_desktop::commands
