#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "handlers.hpp"

// The pieces of following (see following.hpp) that its areas share.
namespace norvane_standin::follow {

// The daemon's refusal of a change the followed state cannot follow.
struct Refusal {
  protocol::ErrorCode code;
  protocol::ErrorCategory category;
};

// Whether a plan change can be followed, and the daemon's refusal when it cannot.
std::optional<Refusal> plan_change_refused(ProductState& state, const json::Value& change);
// Alters the catalogue after a plan change was applied.
void plan_changed(ProductState& state, const json::Value& change);
// The published configuration a content change's editor state becomes; none when it is not one.
std::optional<json::Value> published_configuration(const json::Value& change);

// Makes a model setting applied the agent's current selection, keeping the one it replaces as a restore point.
void agent_settings_changed(ProductState& state, const json::Value& payload);
// Whether an agent's restore can be followed: its restore point is one a followed change left.
std::optional<Refusal> restore_refused(ProductState& state, const json::Value& payload);
// Makes the restore point's settings the agent's current selection again.
void agent_restored(ProductState& state, const json::Value& payload);
// Alters the decision services' lists after a save or a delete was applied through `operation`.
void decision_service_saved(ProductState& state, std::string_view operation, const json::Value& payload);

// Marks the candidate of a subscription check that verified it as checked.
void subscription_checked(ProductState& state, const json::Value& payload);

// A followed read's answer; none leaves the request to the operation's own handler.
using Followed = std::optional<protocol::MachineEnvelope>;
using Read = Followed (*)(ProductState& state, const protocol::LocalControlWireRequestV2& request);
using Reads = std::vector<std::pair<std::string, Read>>;

// The reads of recorded sessions, the model directory and worker tasks.
const Reads& observation_reads();
// The reads of compute sources, their checks and their save previews.
const Reads& compute_reads();
// The steps of the subscription sign-ins.
const Reads& login_reads();
// Home's summary of the agents' settings, a collaboration check, and a decision service's test.
const Reads& agent_reads();

// Whether a save carries what the followed state cannot follow, and the daemon's refusal when it does.
std::optional<Refusal> compute_save_refused(ProductState& state, const json::Value& payload);
// Alters the sources after a save was applied.
void compute_saved(ProductState& state, const json::Value& payload);
// Makes the answer to a check, a route preview or a save preview agree with its request.
void adjust_compute_reply(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                          protocol::MachineEnvelope& envelope);

// Removes the items `gone` holds for.
template <typename Gone>
void erase_where(json::Array& items, Gone gone) {
  items.erase(std::remove_if(items.begin(), items.end(), gone), items.end());
}

// The value found by following `names` from `value`, member by member; null when one is missing.
const json::Value* at(const json::Value* value, std::initializer_list<std::string_view> names);
// A copy of the value; null when there is none.
json::Value copied(const json::Value* value);
// The text of a string value; empty for anything else.
std::string text(const json::Value* value);
// The state's "data" for the operation; null when it has none. Called with the state's lock held.
json::Value* data_of(ProductState& state, std::string_view operation);
// Whether `text` holds `word`, letters compared without case.
bool contains_folded(std::string_view text, std::string_view word);
// A non-negative integer, or one written as decimal text; `otherwise` for anything else.
std::uint64_t number(const json::Value* value, std::uint64_t otherwise);

}  // namespace norvane_standin::follow
