/*
 * Serves the page's commands for observations: reading and setting the storage capacity, deleting,
 * and reading data. Getting and setting the capacity share one call that differs by whether an
 * update is present. Reading goes through the frame's optimistic read and can answer with ready
 * text instead of a value. The commands refuse other windows before any of this work starts.
 */
#include "norvane/desktop/commands/observation_commands.hpp"

#include <memory>
#include <optional>
#include <utility>

#include "norvane/application_api/observation_read/capacity.hpp"
#include "norvane/application_api/observation_read/request.hpp"
#include "norvane/product_session/commands/observation.hpp"

namespace norvane_desktop::commands {

namespace control = norvane_diagnostics::event::control;
namespace observation = norvane_product_session::commands::observation;
namespace read_context = norvane_product_session::commands::read_context;
using norvane_application_api::client_access::ClientServiceStatusV1;
using norvane_application_api::observation_read::ObservationCapacityUpdateV1;
using norvane_application_api::observation_read::ObservationReadRequestV2;
using read_context::ObservationData;

namespace {

// An empty update asks for the current capacity and a filled one changes it, so the caller's
// choice of std::nullopt is what makes a call a plain read.
bridge::Answer capacity_call(const CommandFrame& frame, const bridge::CommandCall& call,
                             const std::optional<ObservationCapacityUpdateV1>& update) {
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, observation::observation_capacity_call(context, frame.scope(), update));
}

}  // namespace

bridge::Answer observation_capacity_get(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return capacity_call(frame, call, std::nullopt);
}

bridge::Answer observation_capacity_set(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto update = argument<ObservationCapacityUpdateV1>(call, "input");
  if (!update) return std::move(update).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The reader refuses 0 already; an update made in the program can still hold it.
  if (update->max_active_bytes.bytes == 0u) {
    // Stops before the daemon is asked: 0 bytes is answered as an invalid request, while 1 byte
    // passes this test and goes on to the shared call.
    return failure_answer(call, norvane_product_session::failure::request_invalid);
  }
  return capacity_call(frame, call, *update);
}

bridge::Answer observation_delete(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto input = argument<observation::ObservationDeleteInput>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // The window's context is taken after the refusal above, so another window's label never gets
  // this far.
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, observation::observation_delete(context, frame.scope(), *input));
}

bridge::Answer observation_read(const CommandFrame& frame, const bridge::CommandCall& call) {
  auto request = argument<ObservationReadRequestV2>(call, "request");
  if (!request) return std::move(request).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  // Two callbacks split the work: the first fetches with the read context and the service status,
  // the second decides what the fetched data becomes. The request is captured by reference, so it
  // has to outlive this call.
  auto data = frame.optimistic_read<ObservationData>(
      call.window_label, control::ControlOperation::observation_read, false,
      [&request](const read_context::ReadContext& context, const ClientServiceStatusV1& service) {
        return context.read_observation(*request, service);
      },
      [](ProductSession&, const ClientServiceStatusV1&,
         std::optional<ObservationData> read) -> Result<ObservationData> {
        // The data arrives as an optional. A read that finished without any is turned into a
        // failure here, so the code below can rely on having data.
        if (!read)
          return std::unexpected(
              DesktopFailure::from(norvane_product_session::failure::response_data_missing));
        return std::move(*read);
      });
  // Failures are answered separately because the success path has two forms and does not use the
  // shared result-to-answer step.
  if (!data) return failure_answer(call, data.error());
  // The daemon's data is the answer as it came: a long one already as its text, UTF-8 as the reply it was
  // written from.
  if (data->text) {
    // The value slot stays null and the text travels in the written part. It is moved into a
    // shared constant object, which saves copying a long text and parsing it again.
    return bridge::Answer{true, nullptr,
                          std::make_shared<const bridge::WrittenAnswer>(std::move(*data->text), true)};
  }
  // Reached when there is no text; the value is then moved out, since data is not used again.
  return success_answer(std::move(data->value));
}

// The table can be a local array of views because the names are string literals, which last as
// long as the program.
void bind_observation_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"observation_capacity_get", &observation_capacity_get},
      {"observation_capacity_set", &observation_capacity_set},
      {"observation_delete", &observation_delete},
      {"observation_read", &observation_read},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
