#pragma once

#include <memory>
#include <string_view>
#include <utility>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/product_session/commands/model_feed.hpp"

// The models area's plain daemon reads and feed actions, and the agents area's previous-routing preview: each
// is one daemon operation whose request is the page's record as read (or the empty request), sent without
// holding the session slot across the call; the daemon's data comes back as its record. An answer that
// arrives after the session was replaced is dropped as "RESIDENT_UNAVAILABLE".
namespace norvane_desktop::commands {

// "model_feed_status", "model_feed_refresh": the feed's status, read or after asking for a refresh.
bridge::Answer model_feed_status(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer model_feed_refresh(const CommandFrame& frame, const bridge::CommandCall& call);
// "model_feed_settings_apply" ("input": retrieval and disclosure, each null for unchanged): the new status.
// The page has asked the user; the daemon is asked no confirmation.
bridge::Answer model_feed_settings_apply(const CommandFrame& frame, const bridge::CommandCall& call);
// "model_feed_remove_preview" ("input", may be left out: cursor and page size): one page of the removal's
// preview; no input asks for the first page at the daemon's page size.
bridge::Answer model_feed_remove_preview(const CommandFrame& frame, const bridge::CommandCall& call);
// "model_feed_remove_apply" ("input": the accepted preview's digest, whether to turn retrieval off): the
// status after the removal.
bridge::Answer model_feed_remove_apply(const CommandFrame& frame, const bridge::CommandCall& call);

// "get_model_metadata" ("input": kind, key, the snapshot it was read from or null): one directory entry.
bridge::Answer get_model_metadata(const CommandFrame& frame, const bridge::CommandCall& call);
// "list_model_metadata" ("input": kind, search, page size, cursor, each null for none): one page.
bridge::Answer list_model_metadata(const CommandFrame& frame, const bridge::CommandCall& call);
// "model_availability": the models with their availability and the featured announcements. Reads no
// argument of its own.
bridge::Answer model_availability(const CommandFrame& frame, const bridge::CommandCall& call);

// "preview_agent_previous_routing" ("input": agent, presets): the agent settings change that would restore
// the agent's previous routing, or why none would. Either is a successful answer.
bridge::Answer preview_agent_previous_routing(const CommandFrame& frame, const bridge::CommandCall& call);

// A read whose "input" is its request: the record is read (the shell's argument error when it does not read),
// the caller must be the main window, then `operation` is sent with the record as read and the daemon's data
// is answered as Response.
template <class Response, class Request>
bridge::Answer send_input(const CommandFrame& frame, const bridge::CommandCall& call,
                          std::string_view operation) {
  auto input = argument<Request>(call, "input");
  if (!input) return std::move(input).error();
  if (auto refused = refuse_other_windows(call)) return std::move(*refused);
  const ClientContext context = frame.client_context(call.window_label);
  return answer_of(call, norvane_product_session::commands::model_feed::query<Response>(
                             context, frame.scope(), operation, *input));
}

// Binds the nine bodies above.
void bind_model_feed_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
