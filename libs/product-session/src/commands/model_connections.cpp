/*
 * Saves a compute model connection in two steps: the save is prepared under the session lock, then
 * handed to the confirm hub with the lock free. Both steps get the same captured generation, which
 * ties the confirmation to the session the save was prepared for.
 */
#include "norvane/product_session/commands/model_connections.hpp"

#include <memory>
#include <utility>

#include "confirm_hub.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/product_session/commands/confirm.hpp"
#include "norvane/product_session/pending_confirmations.hpp"

namespace norvane_product_session::commands {

NORVANE_JSON_DEFINE(ProtectedModelInputRegistration);

using confirm_hub::native;

std::expected<ModelSaveAccepted, failure::DesktopFailure> apply_compute_save(
    const context::ClientContext& context, const confirmation::SessionScope& scope,
    std::uint64_t captured_generation, model_connection_web::WebComputeConnectionApplyRequestV1 request,
    std::string language) {
  if (auto live = context::main_window(context); !live) return std::unexpected(native(live.error()));
  // Converted before the lock is taken, so an invalid request never reaches the session.
  auto converted = model_connection_web::to_native(std::move(request));
  if (!converted) return std::unexpected(native(converted.error()));

  std::unique_ptr<session::ModelSaveConfirmation> save;
  {
    // The lock ends with this block; held any longer, it would span the user's decision.
    auto lock = confirmation_session(scope, captured_generation);
    if (!lock) return std::unexpected(std::move(lock.error()));
    // A lock can be had while there is no session behind it.
    if (lock->session() == nullptr) return std::unexpected(native(confirmation::resident_unavailable));
    auto prepared =
        lock->session()->prepare_model_save_confirmation(std::move(*converted), std::move(language));
    if (!prepared) return std::unexpected(std::move(prepared.error()));
    save = std::make_unique<session::ModelSaveConfirmation>(std::move(*prepared));
  }

  auto outcome = confirm(NativeConfirmation(std::move(save)), context, scope, captured_generation,
                         ActionOperation::model_save);
  if (!outcome) return std::unexpected(std::move(outcome.error()));
  // The hub returns one variant for all kinds of confirmation, so the alternative has to be
  // checked.
  auto* accepted = std::get_if<ModelSaveAccepted>(&*outcome);
  if (accepted == nullptr) return std::unexpected(native(confirmation_kind_mismatch));
  return std::move(*accepted);
}

}  // namespace norvane_product_session::commands
