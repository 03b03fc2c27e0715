#pragma once

#include <memory>
#include <optional>
#include <string>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"
#include "norvane/product_session/commands/model_connections.hpp"

// The models pages' API keys and compute saves.
//
// A typed key reaches the daemon only as a protected input: "register_protected_model_input" hands it over
// under a fresh reference with the session held and answers the reference (and, for a key of a saved
// source, the managed key id it will have); "release_protected_model_input" withdraws one the page no
// longer needs.
//
// A save is previewed ("preview_compute_save"), applied under the page's own idempotency key after the
// page's confirmation when saved keys change ("apply_compute_save"), and followed to its result by its
// operation or, after a lost answer, by its key ("get_compute_save_result").
namespace norvane_desktop::commands {

bridge::Answer register_protected_model_input(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer release_protected_model_input(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_compute_save(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer apply_compute_save(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer get_compute_save_result(const CommandFrame& frame, const bridge::CommandCall& call);

// The confirmed compute save of a request and language already read, for a caller found to be the main
// window: the session checks the window, converts the request and asks the page when saved keys change.
bridge::Answer confirmed_compute_save(
    const CommandFrame& frame, const bridge::CommandCall& call,
    norvane_product_session::model_connection_web::WebComputeConnectionApplyRequestV1 request,
    std::string language);

// The answer of a registration: the reference, and with a source id (any text, the empty one included) the
// managed key id of the new key within that source; "CREDENTIAL_INPUT_INVALID" when it cannot be derived.
Result<norvane_product_session::commands::ProtectedModelInputRegistration> model_input_registration(
    norvane_application_api::compute_change::ComputeCandidateRefV2 input,
    const std::optional<std::string>& source_id);

// Binds the five bodies above.
void bind_compute_save_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
