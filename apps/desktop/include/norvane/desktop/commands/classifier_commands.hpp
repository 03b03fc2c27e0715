#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The decision services' saves, the classifier header secret and the classifier test. Each holds the session
// slot from its check until the answer is built; a typed secret is held as wiping text from the argument on
// and reaches the daemon only as a protected input, never in a request, an answer or a failure.
namespace norvane_desktop::commands {

// "save_decision_service" ("input": {"change", "secret"}): the first-version change, its new credential bound
// to a protected input when a secret is given, previewed and applied at once; the daemon's apply result.
bridge::Answer save_decision_service(const CommandFrame& frame, const bridge::CommandCall& call);

// "save_decision_service_v2" and "save_decision_service_v3": the same for the later versions, whose operation
// input record names the protected input.
bridge::Answer save_decision_service_v2(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer save_decision_service_v3(const CommandFrame& frame, const bridge::CommandCall& call);

// "save_classifier_header_secret" ("input": {"secret_id", "secret"}): the secret stored through a protected
// input; the daemon's apply result.
bridge::Answer save_classifier_header_secret(const CommandFrame& frame, const bridge::CommandCall& call);

// "test_classifier_decision" ("input": {"classifier"}): the daemon's test decision for that classifier, sent
// under a grant for exactly that request.
bridge::Answer test_classifier_decision(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the five bodies above.
void bind_classifier_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
