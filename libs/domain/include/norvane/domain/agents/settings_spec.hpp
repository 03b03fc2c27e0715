#pragma once

#include <string_view>

#include "norvane/domain/json/codec/held.hpp"

// Deliberately minimal: the agent settings specification travels as the JSON it came in, written back
// unchanged; only the facet and token intents are read, which is all `is_restore_only` needs.
namespace norvane_domain::agents {

struct AgentSettingsSpecV2 : json::codec::HeldRecord {
  static constexpr std::string_view record_name = "AgentSettingsSpecV2";
  static constexpr json::codec::HeldForm form = json::codec::HeldForm::object;

  // The access token is kept, no facet is configured and at least one (the model, the collaboration, or
  // a present management skill) is restored.
  bool is_restore_only() const;
};

}  // namespace norvane_domain::agents
