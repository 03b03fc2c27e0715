#include <array>

#include "norvane/domain/publication/projection.hpp"
#include "norvane/domain/routing/decision.hpp"
#include "norvane/domain/routing/materialized.hpp"

namespace norvane_domain::routing {

bool DecisionConnectionV1::carries_auth_header() const {
  if (const auto* custom = std::get_if<CustomConnection>(this)) return custom->auth_header.has_value();
  return true;
}

bool DecisionServiceV1::validate() const {
  // A decision-service identifier is a publication reference of at most 128 bytes.
  if (!publication::valid_reference(id) || id.size() > 128) return false;
  return revision != 0;
}

std::string CompiledPlanError::display() const {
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
  if (kind_ == Kind::native_protocol) return native_protocol_text_;
  return std::string(texts[static_cast<std::size_t>(kind_)]);
}

}  // namespace norvane_domain::routing
