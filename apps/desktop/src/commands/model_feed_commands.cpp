/*
 * Answers the desktop's commands for the model feed, model metadata, model availability and the
 * preview of an agent's previous routing. Each is a thin wrapper that picks an operation name with
 * its request and response types. Those sent from here build a client context and a session scope
 * from the frame and pass both to model_feed::query, which gets the means to lock the session
 * instead of a lock already held.
 */
#include "norvane/desktop/commands/model_feed_commands.hpp"

#include <optional>
#include <string_view>
#include <utility>

#include "norvane/application_api/model_feed/availability.hpp"
#include "norvane/application_api/model_feed/removal.hpp"
#include "norvane/application_api/model_feed/status.hpp"
#include "norvane/application_api/model_metadata/paging.hpp"
#include "norvane/application_api/previous_routing/records.hpp"
#include "norvane/product_session/commands/model_feed.hpp"

namespace norvane_desktop::commands {

namespace model_feed = norvane_product_session::commands::model_feed;
using norvane_application_api::model_feed::ModelAvailabilityResultV2;
using norvane_application_api::model_feed::ModelFeedRemovalPreviewV2;
using norvane_application_api::model_feed::ModelFeedRemovalQueryV2;
using norvane_application_api::model_feed::ModelFeedRemoveRequestV1;
using norvane_application_api::model_feed::ModelFeedSettingsRequestV1;
using norvane_application_api::model_feed::ModelFeedStatusV2;
using norvane_application_api::model_metadata::GetModelMetadataV1;
using norvane_application_api::model_metadata::ListModelMetadataV1;
using norvane_application_api::model_metadata::ModelMetadataDetailV1;
using norvane_application_api::model_metadata::ModelMetadataPageV1;
using norvane_application_api::previous_routing::AgentPreviousRoutingPreviewV1;
using norvane_application_api::previous_routing::AgentPreviousRoutingQueryV1;

namespace {

// The one daemon operation, once the arguments were read and the caller is the main window.
template <class Response, class Request>
bridge::Answer send(const CommandFrame& frame, const bridge::CommandCall& call, std::string_view operation,
                    const Request& request) {
  // The context points into the frame and the scope into its state, so both are made for this one
  // call and not kept. No window test happens here: a caller must have run refuse_other_windows
  // first.
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, model_feed::query<Response>(context, frame.scope(), operation, request));
}

// Status and refresh share this path because neither reads an argument. The query form used here
// takes only the operation, with no request and no response type named.
bridge::Answer feed_status(const CommandFrame& frame, const bridge::CommandCall& call,
                           std::string_view operation) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, model_feed::query(context, frame.scope(), operation));
}

}  // namespace

bridge::Answer model_feed_status(const CommandFrame& frame, const bridge::CommandCall& call) {
  return feed_status(frame, call, model_feed::status_operation);
}

// Differs from the status command only in the operation name; the window test and the form of the
// answer are the same.
bridge::Answer model_feed_refresh(const CommandFrame& frame, const bridge::CommandCall& call) {
  return feed_status(frame, call, model_feed::refresh_operation);
}

// The response type comes first and the request type second; swapping them would read the input as
// the wrong record.
bridge::Answer model_feed_settings_apply(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ModelFeedStatusV2, ModelFeedSettingsRequestV1>(frame, call, "ApplyModelFeedSettings");
}

bridge::Answer model_feed_remove_preview(const CommandFrame& frame, const bridge::CommandCall& call) {
  // The input is optional here, so this command reads it itself. An unreadable input is still a
  // failure; only an empty one is replaced by a default-built query, and a given one is sent as it
  // stands.
  auto input = argument<std::optional<ModelFeedRemovalQueryV2>>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return send<ModelFeedRemovalPreviewV2>(frame, call, "PreviewModelFeedRemoval",
                                         input->value_or(ModelFeedRemovalQueryV2{}));
}

// Unlike the preview, applying a removal names a plain request type and has no default to fall
// back on. It answers with a feed status, as applying the settings does.
bridge::Answer model_feed_remove_apply(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ModelFeedStatusV2, ModelFeedRemoveRequestV1>(frame, call, "ApplyModelFeedRemoval");
}

bridge::Answer get_model_metadata(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ModelMetadataDetailV1, GetModelMetadataV1>(frame, call, "GetModelMetadata");
}

bridge::Answer list_model_metadata(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<ModelMetadataPageV1, ListModelMetadataV1>(frame, call, "ListModelMetadata");
}

// With no input to read, the window test is the first step, and it must stay ahead of send, which
// doesn't make it.
bridge::Answer model_availability(const CommandFrame& frame, const bridge::CommandCall& call) {
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  return send<ModelAvailabilityResultV2>(frame, call, "GetModelAvailability",
                                         norvane_client_core::ClientEmptyRequestV1{});
}

bridge::Answer preview_agent_previous_routing(const CommandFrame& frame, const bridge::CommandCall& call) {
  return send_input<AgentPreviousRoutingPreviewV1, AgentPreviousRoutingQueryV1>(
      frame, call, "PreviewAgentPreviousRouting");
}

// Binding shares the frame with each bound command, so the frame stays alive while the dispatcher
// keeps them. The row's text is the bound command name and is separate from the daemon's operation
// name: get_model_metadata, for example, sends GetModelMetadata.
void bind_model_feed_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame) {
  const std::pair<std::string_view, FrameBody> bodies[] = {
      {"model_feed_status", &model_feed_status},
      {"model_feed_refresh", &model_feed_refresh},
      {"model_feed_settings_apply", &model_feed_settings_apply},
      {"model_feed_remove_preview", &model_feed_remove_preview},
      {"model_feed_remove_apply", &model_feed_remove_apply},
      {"get_model_metadata", &get_model_metadata},
      {"list_model_metadata", &list_model_metadata},
      {"model_availability", &model_availability},
      {"preview_agent_previous_routing", &preview_agent_previous_routing},
  };
  bind_bodies(dispatcher, frame, bodies);
}

}  // namespace norvane_desktop::commands
