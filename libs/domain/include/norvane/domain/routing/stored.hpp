#pragma once

#include <expected>
#include <string_view>

#include "norvane/domain/json/codec/held.hpp"
#include "norvane/domain/routing/materialized.hpp"

// Deliberately minimal: the stored plan is held as its JSON, and `build` defers every check of the rebuild
// to the compiled-plan model, which will replace it without changing the road below: a plan version's
// "compiled" member is read as a stored plan, rebuilt, and a failed rebuild fails the whole read with the
// failure's displayed text.
namespace norvane_domain::routing {

struct StoredPlanV1 : json::codec::HeldRecord {
  static constexpr std::string_view record_name = "StoredPlanV1";
  static constexpr json::codec::HeldForm form = json::codec::HeldForm::object_or_array;

  // The sealed compiled plan rebuilt from this stored form.
  std::expected<CompiledAgentPlanV1, CompiledPlanError> build() const { return CompiledAgentPlanV1{value}; }
};

}  // namespace norvane_domain::routing

namespace norvane_domain::routing::plan_codec {

// Reads a stored plan and rebuilds it; a rebuild failure becomes a read failure with its displayed text.
template <class Node>
json::codec::Result<CompiledAgentPlanV1> deserialize(const Node& node, const json::codec::ReadContext& context) {
  auto stored = json::codec::Codec<StoredPlanV1>::read(node, context);
  if (!stored) return std::unexpected(std::move(stored).error());
  auto built = stored->build();
  if (!built) return std::unexpected(built.error().to_read_error());
  return std::move(*built);
}

}  // namespace norvane_domain::routing::plan_codec

// A compiled plan travels in its stored form.
template <>
struct norvane_domain::json::codec::Codec<norvane_domain::routing::CompiledAgentPlanV1> {
  template <class Node>
  static Result<routing::CompiledAgentPlanV1> read(const Node& node, const ReadContext& context) {
    return routing::plan_codec::deserialize(node, context);
  }
  template <class W>
  static void write(const routing::CompiledAgentPlanV1& plan, W& writer) {
    writer.value(plan.stored);
  }
};
