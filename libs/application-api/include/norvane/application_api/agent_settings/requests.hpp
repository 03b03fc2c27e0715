#pragma once

#include "norvane/application_api/held_record.hpp"

// Deliberately minimal: request payloads written whole until the agent settings records arrive.
namespace norvane_application_api::agent_settings {

NORVANE_HELD_RECORD(AgentSettingsStatusRequestV2, object_or_array);
NORVANE_HELD_RECORD(AgentScanRequestV1, object_or_array);

}  // namespace norvane_application_api::agent_settings
