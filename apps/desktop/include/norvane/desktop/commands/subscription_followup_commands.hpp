#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// What follows a subscription check on the models page (its result, its recovery after a reload, the release
// of a validation it left, the end of the interaction), and the browser-style sign-in of agent subscriptions.
namespace norvane_desktop::commands {

// "get_subscription_check_result" ("operation"): the result of the check named by the reference's operation
// id; the other members of the reference are not sent. The slot is held only to copy the client, and the
// session is left as it was.
bridge::Answer get_subscription_check_result(const CommandFrame& frame, const bridge::CommandCall& call);

// "recover_subscription_check": lowers a closed interaction, then answers the result of the check the session
// waits on, or null when it waits on none (or the daemon no longer knows it). The slot is held throughout.
bridge::Answer recover_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call);

// "release_subscription_check" ("validation"): the slot first, then the revision's canonical decimal text,
// then the release under a grant. The slot is held throughout. Answers the check's result.
bridge::Answer release_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call);

// "close_subscription_check": the session's close of the interaction, as when the window closes. The slot is
// held throughout; answers null.
bridge::Answer close_subscription_check(const CommandFrame& frame, const bridge::CommandCall& call);

// "manage_subscription_login" ("request"): one login step, refused before the slot is looked at when its
// login reference (or callback candidate) is malformed. A daemon error is "SUBSCRIPTION_LOGIN_UNAVAILABLE".
bridge::Answer manage_subscription_login(const CommandFrame& frame, const bridge::CommandCall& call);

// "submit_subscription_login_callback" ("loginRef", "callback"): the callback address, held as wiping text
// from its first reading, is registered as the login's protected input, the daemon completes the login with
// its reference, and the input is released again (also when the completion failed in transport).
bridge::Answer submit_subscription_login_callback(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the six bodies above.
void bind_subscription_followup_commands(bridge::Dispatcher& dispatcher,
                                         std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
