#pragma once

#include <optional>
#include <string>

#include "norvane/application_api/held_record.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;
using codec::field;

// Deliberately minimal: written whole until the agent settings status records arrive.
NORVANE_HELD_RECORD(AgentSettingsStatusRequestV2, object_or_array);

// The payload of "ScanAgents". Without a context the daemon scans every context; both members are left
// out when none, so a full scan is `{}`.
struct AgentScanRequestV1 {
  std::optional<std::string> context_id;
  std::optional<norvane_domain::agents::AgentNativeTargetV1> native_target;
};
NORVANE_JSON_RECORD(AgentScanRequestV1, "AgentScanRequestV1", codec::strict,
                    field("context_id", &AgentScanRequestV1::context_id).omit_none(),
                    field("native_target", &AgentScanRequestV1::native_target).omit_none());

}  // namespace norvane_application_api::agent_settings
