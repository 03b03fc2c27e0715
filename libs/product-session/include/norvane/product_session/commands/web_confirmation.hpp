#pragma once

#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/web_confirmation.hpp"

namespace norvane_product_session::commands::web_confirmation {

using norvane_product_session::web_confirmation::WebConfirmationPrompt;

// Shows the prompt to the calling window and waits at most 60 seconds for the answer. True only when the user
// accepted: a refusal, the timeout, the window's close and any failure on the way all give false.
bool request_web_confirmation(const context::ClientContext& context, WebConfirmationPrompt prompt);

}  // namespace norvane_product_session::commands::web_confirmation
