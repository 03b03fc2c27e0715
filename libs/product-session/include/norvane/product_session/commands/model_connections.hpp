#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>

#include "norvane/application_api/compute_change/candidate_ref.hpp"
#include "norvane/domain/json/codec/declare.hpp"
#include "norvane/product_session/commands.hpp"
#include "norvane/product_session/commands/context.hpp"
#include "norvane/product_session/confirmation/session_lock.hpp"
#include "norvane/product_session/model_connection_web.hpp"

// The compute save as the page's commands run it, and the records they answer with.
namespace norvane_product_session::commands {

// A key the page typed, registered as a protected input: the change names it by this reference only. Only
// written; the key id is left out when absent.
struct ProtectedModelInputRegistration {
  norvane_application_api::compute_change::ComputeCandidateRefV2 input_candidate;
  std::optional<std::string> key_id;
};
NORVANE_JSON_RECORD(ProtectedModelInputRegistration, "ProtectedModelInputRegistration", codec::strict,
                    codec::field("input_candidate", &ProtectedModelInputRegistration::input_candidate),
                    codec::field("key_id", &ProtectedModelInputRegistration::key_id).omit_none());

// Saves a compute change the daemon previewed: the calling main window, the request converted for the daemon
// (nothing is locked or sent when it does not convert), the confirmation prepared under the session lock
// noted at `captured_generation`, and the confirm hub with the lock released. Behind the commands that save a
// compute source and a source's network policy.
std::expected<ModelSaveAccepted, failure::DesktopFailure> apply_compute_save(
    const context::ClientContext& context, const confirmation::SessionScope& scope,
    std::uint64_t captured_generation, model_connection_web::WebComputeConnectionApplyRequestV1 request,
    std::string language);

}  // namespace norvane_product_session::commands
