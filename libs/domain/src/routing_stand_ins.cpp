/*
 * Turns a compiled plan error into readable text, either from a fixed table indexed by the error
 * kind or from the nested protocol error.
 */
#include <array>

#include "norvane/domain/routing/materialized.hpp"

namespace norvane_domain::routing {

std::string CompiledPlanError::display() const {
  // Position is meaning here: each text sits at the numeric value of its Kind, so a change to the
  // enum's order needs the same change here.
  static constexpr std::array<std::string_view, 16> texts = {
      "",
      "compiled AgentPlan schema is unsupported",
      "compiled AgentPlan compiler revision is unsupported",
      "compiled AgentPlan identity or revision is invalid",
      "compiled AgentPlan fact reference is invalid",
      "compiled AgentPlan request groups are not closed",
      "compiled AgentPlan contains a duplicate candidate",
      "compiled AgentPlan candidate is not closed",
      "compiled AgentPlan exact reasoning is invalid",
      "compiled AgentPlan ordering facts do not justify the materialized order",
      "compiled AgentPlan limits are invalid",
      "compiled AgentPlan classifier is invalid",
      "strict-free compiled route contains a non-free attempt",
      "compiled AgentPlan canonical encoding failed",
      "compiled AgentPlan digest does not match its body",
      "compiled AgentPlan materialized route digest does not match executable semantics",
  };
  // Handled before the lookup because its text comes from the nested error; without one the result
  // is empty.
  if (kind_ == Kind::native_protocol) return native_protocol_ ? native_protocol_->display() : std::string();
  return std::string(texts[static_cast<std::size_t>(kind_)]);
}

}  // namespace norvane_domain::routing
