#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The prices view's override change, the plan editor's options, and the model catalogue and effective price
// queries.
//
// "preview_price_change" is a confirmed change that is never shown in a dialog: the session checks the edit
// and has the daemon preview it with the session held, and the confirm hub applies it at once and answers
// its outcome.
//
// "plan_editor_options" reads the editor's options between two status reads without the session held, and
// fails "READ_SNAPSHOT_CHANGED" when the daemon's state moved meanwhile. It is untimed and serves a hidden
// main window too.
//
// "model_reference_query" ("ShowModel") and "effective_price_query" ("GetEffectivePrices") hold the session
// across their one daemon call. A catalogue answer of the other kind than the query asked is no answer to it
// ("RESPONSE_DATA_INVALID"); the effective prices come back with the display texts of each item's rates.
namespace norvane_desktop::commands {

bridge::Answer preview_price_change(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer plan_editor_options(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer model_reference_query(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer effective_price_query(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the four bodies above.
void bind_catalog_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
