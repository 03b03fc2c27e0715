#pragma once

#include <memory>

#include "norvane/desktop/bridge/dispatcher.hpp"
#include "norvane/desktop/commands/frame.hpp"

// The models pages' save previews that carry more than the change, and the reads of a source's per-model
// defaults and key budgets.
//
// A previewed save wraps the page's change (its validation revision turned from decimal text into a number)
// in the version 3 envelope with the default preferences and, for "preview_compute_save_v3", the link to an
// API source; "preview_compute_save_v4" sends that envelope inside the version 4 one with a network edit,
// and "preview_compute_key_budgets" sends it with an optional network edit and the key-budget edits. Each
// answers the daemon's preview in the page's form. "compute_defaults" and "compute_key_budgets" send their
// "input" as read and answer the daemon's record; the key budgets come one page per call, at the page's
// cursor.
//
// Every command makes one daemon call on a copy of the session's client, without holding the session slot
// across it; the desktop judges none of the preferences, links, edits, budgets or cursors it passes on.
namespace norvane_desktop::commands {

bridge::Answer preview_compute_save_v3(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_compute_save_v4(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer preview_compute_key_budgets(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer compute_defaults(const CommandFrame& frame, const bridge::CommandCall& call);
bridge::Answer compute_key_budgets(const CommandFrame& frame, const bridge::CommandCall& call);

// Binds the five bodies above.
void bind_compute_budget_commands(bridge::Dispatcher& dispatcher, std::shared_ptr<const CommandFrame> frame);

}  // namespace norvane_desktop::commands
