/*
 * Exposes the session's worker task functions as window commands. The public bodies differ only in
 * the function they hand to one template, which reads the "input" record, checks the calling
 * window, builds the client context and runs the function with the frame's session scope.
 */
#include "norvane/desktop/commands/worker_task_commands.hpp"

#include <string_view>
#include <utility>

#include "norvane/product_session/commands/worker_tasks.hpp"

namespace norvane_desktop::commands {

namespace worker_tasks = norvane_product_session::commands::worker_tasks;

namespace {

// Request and reply types are deduced from the function pointer given to `serve`, so the bodies
// name neither. A session function with other parameters, or an overloaded one whose type cannot
// be deduced, does not compile here.
template <class Request, class Data>
using SessionCommand = worker_tasks::WorkerReply<Data> (*)(const ClientContext&, const SessionScope&,
                                                           const Request&);

// The record first (an unreadable one is the shell's argument error, whoever calls), then the caller.
template <class Request, class Data>
bridge::Answer serve(const CommandFrame& frame, const bridge::CommandCall& call,
                     SessionCommand<Request, Data> command) {
  auto request = argument<Request>(call, "input");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const ClientContext context = frame.client_context(call.window_label);
  // The function runs in place on the calling thread, and the answer is made once it returns.
  return answer_of(call, command(context, frame.scope(), *request));
}

}  // namespace

bridge::Answer worker_task_list(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_list);
}

bridge::Answer worker_task_status(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_status);
}

// Like its neighbours it holds the calling thread until the session function returns, however long
// that wait lasts.
bridge::Answer worker_task_wait(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_wait);
}

bridge::Answer worker_task_read(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_read);
}

bridge::Answer worker_task_result(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_result);
}

bridge::Answer worker_task_cancel(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_cancel);
}

bridge::Answer worker_task_continue(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_continue);
}

bridge::Answer worker_task_confirm_residual(const CommandFrame& frame, const bridge::CommandCall& call) {
  return serve(frame, call, &worker_tasks::worker_task_confirm_residual);
}

void bind_worker_task_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  // The strings are the names the dispatcher binds. Several bodies share one signature, so the
  // compiler cannot notice a name paired with the wrong body.
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"worker_task_list", &worker_task_list},
      {"worker_task_status", &worker_task_status},
      {"worker_task_wait", &worker_task_wait},
      {"worker_task_read", &worker_task_read},
      {"worker_task_result", &worker_task_result},
      {"worker_task_cancel", &worker_task_cancel},
      {"worker_task_continue", &worker_task_continue},
      {"worker_task_confirm_residual", &worker_task_confirm_residual},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
