/*
 * Binds the commands for a worker's dependencies, plans, settings and executor to the product
 * session's functions. Two templates carry the shared order of steps: one for commands that take
 * an "input" record, one for commands without an argument. Both turn away other windows before the
 * session function runs, and both shape its reply into the bridge's answer. Selecting dependencies
 * takes several calls: prepare, confirm and cancel meet in the confirmations kept by the frame, so
 * they must be bound with the same frame.
 */
#include "norvane/desktop/commands/worker_dependency_commands.hpp"

#include <string_view>
#include <utility>

#include "norvane/product_session/commands/worker_dependencies.hpp"

namespace norvane_desktop::commands {

namespace {

namespace worker_dependencies = norvane_product_session::commands::worker_dependencies;
namespace worker = norvane_application_api::worker;
using norvane_diagnostics::clock::Clock;
using worker_dependencies::WorkerDependencyConfirmationInput;

// The record first (an unreadable one is the shell's argument error, whoever calls), then the caller; `run`
// gets the caller's context and the record.
template <class Request, class Run>
bridge::Answer serve(const CommandFrame& frame, const bridge::CommandCall& call, Run&& run) {
  auto request = argument<Request>(call, "input");
  if (!request) return std::move(request).error();
  // A refused caller ends here, before a context is built or `run` is called, so a refusal has no
  // effect on the session.
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const ClientContext context = frame.client_context(call.window_label);
  // `run` gets a reference into `request`, which lives until the answer is made; a callable that
  // kept the reference for later would be left with a dangling one.
  return answer_of(call, run(context, *request));
}

// A command without argument.
template <class Run>
bridge::Answer serve_bare(const CommandFrame& frame, const bridge::CommandCall& call, Run&& run) {
  // With no record to read, the caller check comes first, and arguments sent along are not looked
  // at.
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, run(context));
}

// Takes the clock beside the frame, so it does not fit the table of plain frame bodies and is
// bound by hand below. The confirmations it passes on are the ones select_confirm and
// select_cancel are given.
bridge::Answer select_prepare(const CommandFrame& frame, const Clock& clock,
                              const bridge::CommandCall& call) {
  return serve<worker::WorkerDependenciesSelectRequestV1>(
      frame, call,
      [&](const ClientContext& context, const worker::WorkerDependenciesSelectRequestV1& request) {
        return worker_dependencies::worker_dependencies_select_prepare(
            context, frame.scope(), frame.worker_dependency_confirmations(), request, clock);
      });
}

bridge::Answer select_confirm(const CommandFrame& frame, const Clock& clock,
                              const bridge::CommandCall& call) {
  // The input type is shared with select_cancel: the same record can either confirm or withdraw a
  // selection.
  return serve<WorkerDependencyConfirmationInput>(
      frame, call, [&](const ClientContext& context, const WorkerDependencyConfirmationInput& input) {
        return worker_dependencies::worker_dependencies_select_confirm(
            context, frame.scope(), frame.worker_dependency_confirmations(), input, clock);
      });
}

// Needs neither the session scope nor the time, only the caller's context and the frame's
// confirmations; that is why it can stand in the table while its two companions cannot.
bridge::Answer select_cancel(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve<WorkerDependencyConfirmationInput>(
      frame, call, [&](const ClientContext& context, const WorkerDependencyConfirmationInput& input) {
        return worker_dependencies::worker_dependencies_select_cancel(
            context, frame.worker_dependency_confirmations(), input);
      });
}

bridge::Answer discover(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve<worker::WorkerDependenciesDiscoverRequestV1>(
      frame, call,
      [&](const ClientContext& context, const worker::WorkerDependenciesDiscoverRequestV1& request) {
        return worker_dependencies::worker_dependencies_discover(context, frame.scope(), request);
      });
}

bridge::Answer task_plans(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve<worker::WorkerPlansRequestV1>(
      frame, call, [&](const ClientContext& context, const worker::WorkerPlansRequestV1& request) {
        return worker_dependencies::worker_task_plans(context, frame.scope(), request);
      });
}

bridge::Answer settings_set(const CommandFrame& frame, const bridge::CommandCall& call) {
  // The "input" record is the settings themselves, without a request wrapped around them.
  return serve<worker::WorkerSettingsV1>(
      frame, call, [&](const ClientContext& context, const worker::WorkerSettingsV1& settings) {
        return worker_dependencies::worker_settings_set(context, frame.scope(), settings);
      });
}

bridge::Answer settings_get(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_bare(frame, call, [&](const ClientContext& context) {
    return worker_dependencies::worker_settings_get(context, frame.scope());
  });
}

bridge::Answer executor_availability(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve_bare(frame, call, [&](const ClientContext& context) {
    return worker_dependencies::worker_executor_availability(context, frame.scope());
  });
}

}  // namespace

void bind_worker_dependency_commands(bridge::Dispatcher& dispatcher,
                                     std::shared_ptr<const CommandFrame> frame,
                                     std::shared_ptr<const Clock> clock) {
  // The entries share the signature of frame and call. A body that needs more, such as the clock,
  // has to be bound through a lambda of its own.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"worker_dependencies_select_cancel", &select_cancel},
      {"worker_dependencies_discover", &discover},
      {"worker_executor_availability", &executor_availability},
      {"worker_task_plans", &task_plans},
      {"worker_settings_set", &settings_set},
      {"worker_settings_get", &settings_get},
  };
  bind_bodies(dispatcher, frame, bodies);
  // The two steps that read the time see the clock they were bound with.
  dispatcher.bind("worker_dependencies_select_prepare", [frame, clock](const bridge::CommandCall& call) {
    return select_prepare(*frame, *clock, call);
  });
  dispatcher.bind("worker_dependencies_select_confirm", [frame, clock](const bridge::CommandCall& call) {
    return select_confirm(*frame, *clock, call);
  });
}

}  // namespace norvane_desktop::commands
