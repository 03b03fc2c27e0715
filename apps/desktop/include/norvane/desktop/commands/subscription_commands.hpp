#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The models page's agent subscriptions: the candidates that could become compute sources, and the check of
// one of them.
namespace norvane_desktop::commands {

// "compute_subscriptions" ("sourceId", "expectedSourceRevision", "nativeOnly", each optional): every
// candidate (no argument, or "nativeOnly" false), the native ones ("nativeOnly" true alone) or those of one
// saved source at a revision (both source arguments); any other combination is "REQUEST_INVALID" and asks the
// daemon nothing. The slot is held only to copy the client. Answers the candidates in the page's form.
bridge::Answer compute_subscriptions(const CommandFrame& frame, const bridge::CommandCall& call);

// "check_subscription" ("candidate", "language"): previews the check without the session lock, prepares its
// confirmation under the lock (a repeated preview keeps its earlier idempotency key) and hands it to the
// confirm hub, which shows no dialog (the page asked already) and runs the check while the window is visible.
// The language is judged only once the preview is back. Answers the check's result in the page's form.
bridge::Answer check_subscription(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the two bodies above.
void bind_subscription_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
