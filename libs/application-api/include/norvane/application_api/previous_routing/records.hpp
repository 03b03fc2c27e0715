#pragma once

#include <map>
#include <string>
#include <variant>
#include <vector>

#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

// The preview of the routing an agent had before its most recent change. It changes nothing: an available
// preview carries the settings that bring the earlier mapping back, which the user reviews and saves through
// the ordinary settings path.
namespace norvane_application_api::previous_routing {

namespace codec = norvane_domain::json::codec;
using codec::field;

// `presets` is always written, `[]` when the query names none.
struct AgentPreviousRoutingQueryV1 {
  std::string agent;
  std::vector<std::string> presets;
};
NORVANE_JSON_RECORD(AgentPreviousRoutingQueryV1, "AgentPreviousRoutingQueryV1", codec::strict,
                    field("agent", &AgentPreviousRoutingQueryV1::agent),
                    field("presets", &AgentPreviousRoutingQueryV1::presets).or_default());

struct AvailablePreviousRouting {
  norvane_domain::agents::AgentSettingsSpecV2 spec;
  std::string current_operation;
  std::map<std::string, std::string> restored_from;  // written in byte order of its keys
};
struct UnavailablePreviousRouting {
  std::string reason;
  bool restore_is_separate = false;
};
struct AgentPreviousRoutingPreviewV1 : std::variant<AvailablePreviousRouting, UnavailablePreviousRouting> {
  using variant::variant;
};
NORVANE_JSON_UNION(AgentPreviousRoutingPreviewV1, "AgentPreviousRoutingPreviewV1",
                   codec::internally_tagged("status"),
                   codec::fields<AvailablePreviousRouting>(
                       "available", field("spec", &AvailablePreviousRouting::spec),
                       field("current_operation", &AvailablePreviousRouting::current_operation),
                       field("restored_from", &AvailablePreviousRouting::restored_from)),
                   codec::fields<UnavailablePreviousRouting>(
                       "unavailable", field("reason", &UnavailablePreviousRouting::reason),
                       field("restore_is_separate", &UnavailablePreviousRouting::restore_is_separate)));

}  // namespace norvane_application_api::previous_routing
