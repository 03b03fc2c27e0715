/*
 * Serves the page's watching of a pending operation and its previews of plan changes. Watching
 * keeps a stopped flag and the last seen sequence on the session, and both are read and written
 * under the session lock. The previews hand their work to a shared change helper, giving it the
 * argument's name, the kind of action and the session method to run.
 */
#include "norvane/desktop/commands/plan_commands.hpp"

#include <string>
#include <utility>

#include "norvane/desktop/commands/confirmed_change.hpp"
#include "norvane/product_session/pending_confirmations.hpp"
#include "norvane/product_session/plan_editor.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace session = norvane_product_session::session;
using norvane_application_api::client_access::ClientOperationViewV1;

namespace {

// Answered both after watching was stopped and when a view is older than one already delivered, so
// the page cannot tell the two apart by this code.
constexpr char observation_stopped[] = "OBSERVATION_STOPPED";

}  // namespace

bridge::Answer observe_operation(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto view = [&]() -> Result<std::optional<ClientOperationViewV1>> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    // The reference is good only while the lock is held, which lasts to the end of this lambda.
    ProductSession& product_session = *lock->session();
    // The lookup checks the view against the pending operation, and records its id and sequence, first.
    auto found = product_session.find_pending();
    // A failed lookup and an empty one both leave here as they are. With nothing pending the
    // answer is a success without a view, even after watching was stopped.
    if (!found || !*found) return found;
    auto& observation = product_session.observation;
    const std::uint64_t sequence = (**found).sequence;
    // Sequences may repeat but not go back. After 7 was delivered, 7 and 8 are passed on, while 6
    // is refused. Before the first delivery there is no last sequence, so the first view passes
    // unless watching was stopped.
    if (observation.stopped || (observation.last_sequence && sequence < *observation.last_sequence)) {
      return std::unexpected(DesktopFailure::from(observation_stopped));
    }
    // Recorded after the test, so a refused view does not move the mark.
    observation.last_sequence = sequence;
    return found;
  }();
  return answer_of(call, view);
}

bridge::Answer stop_observing(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  auto stopped = [&]() -> Result<void> {
    auto context = frame.live_client_context(call.window_label);
    if (!context) return std::unexpected(std::move(context).error());
    auto lock = frame.lock_session();
    if (!lock) return std::unexpected(std::move(lock).error());
    // Set under the same lock the observer takes, so a lookup is either finished before the stop
    // or sees it.
    lock->session()->observation.stopped = true;
    return {};
  }();
  return answer_of(call, stopped);
}

// The lambda names the session method and captures nothing; the session it works on is supplied by
// the helper.
bridge::Answer preview_rename(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::RenameInput>(
      frame, call, "input", control::ActionOperation::rename,
      [](ProductSession& product_session, const session::RenameInput& input) {
        return product_session.preview(input);
      });
}

// Restoring has its own input type and action kind, so it is recorded apart from a rename.
bridge::Answer preview_restore_name(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::RestoreInput>(
      frame, call, "input", control::ActionOperation::restore_name,
      [](ProductSession& product_session, const session::RestoreInput& input) {
        return product_session.preview_restore(input);
      });
}

bridge::Answer preview_plan_editor(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<session::EditorInput>(
      frame, call, "input", control::ActionOperation::plan_editor,
      [](ProductSession& product_session, const session::EditorInput& input) {
        return product_session.preview_editor(input);
      });
}

// Takes the bare language string instead of an input object, and is recorded under the same action
// kind as the plan editor's preview.
bridge::Answer refresh_route_references(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_change<std::string>(frame, call, "language", control::ActionOperation::plan_editor,
                                   [](ProductSession& product_session, const std::string& language) {
                                     return product_session.preview_reference_refresh(language);
                                   });
}

// Each body has the same signature, which lets one table hold commands that take arguments and
// commands that take none.
void bind_plan_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"observe_operation", &observe_operation},     {"stop_observing", &stop_observing},
      {"preview_rename", &preview_rename},           {"preview_restore_name", &preview_restore_name},
      {"preview_plan_editor", &preview_plan_editor}, {"refresh_route_references", &refresh_route_references},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
