#pragma once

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

// A followed read's answer; none leaves the request to the operation's own handler.
using Followed = std::optional<protocol::MachineEnvelope>;
using Read = Followed (*)(ProductState& state, const protocol::LocalControlWireRequestV2& request);
using Reads = std::vector<std::pair<std::string, Read>>;

// The reads of recorded sessions, the model directory and worker tasks.
const Reads& observation_reads();
// The reads of compute sources, their checks and their save previews.
const Reads& compute_reads();

// Alters the sources after a save was applied.
void compute_saved(ProductState& state, const json::Value& payload);
// Makes the answer to a check, a route preview or a save preview agree with its request.
void adjust_compute_reply(ProductState& state, const protocol::LocalControlWireRequestV2& request,
                          protocol::MachineEnvelope& envelope);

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
