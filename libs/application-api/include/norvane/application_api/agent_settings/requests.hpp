#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "norvane/application_api/agent_effective_state/records.hpp"
#include "norvane/domain/agents/native_target.hpp"
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/change/change_spec.hpp"
#include "norvane/domain/json/codec/declare.hpp"

namespace norvane_application_api::agent_settings {

namespace codec = norvane_domain::json::codec;
using codec::field;

// Which part of an agent's settings status is asked for. The desktop asks "full" when it refreshes agent
// entries and "model" when it reads the reply as a model status alone.
enum class AgentSettingsStatusProjectionV2 : std::uint8_t { full, model };
NORVANE_JSON_ENUM(AgentSettingsStatusProjectionV2, "AgentSettingsStatusProjectionV2", codec::EnumOptions{},
                  {AgentSettingsStatusProjectionV2::full, "full"},
                  {AgentSettingsStatusProjectionV2::model, "model"});

constexpr bool is_full_projection(const AgentSettingsStatusProjectionV2& projection) {
  return projection == AgentSettingsStatusProjectionV2::full;
}

// The payload of "GetAgentConnectionStatus". Only what differs from the plain full request is written, so
// the smallest request is its schema version and context id.
struct AgentSettingsStatusRequestV2 {
  AgentSettingsStatusProjectionV2 projection = AgentSettingsStatusProjectionV2::full;
  bool include_skills = false;
  std::optional<norvane_domain::agents::AgentNativeTargetV1> native_target;
  norvane_domain::change::SchemaVersion schema_version{2, 0};
  std::string context_id;
  std::optional<agent_effective_state::AgentEffectiveStateRequestV1> effective;
};
NORVANE_JSON_RECORD(
    AgentSettingsStatusRequestV2, "AgentSettingsStatusRequestV2", codec::strict,
    field("projection", &AgentSettingsStatusRequestV2::projection)
        .or_default()
        .omit_when(is_full_projection),
    field("include_skills", &AgentSettingsStatusRequestV2::include_skills).or_default().omit_false(),
    field("native_target", &AgentSettingsStatusRequestV2::native_target).omit_none(),
    field("schema_version", &AgentSettingsStatusRequestV2::schema_version),
    field("context_id", &AgentSettingsStatusRequestV2::context_id),
    field("effective", &AgentSettingsStatusRequestV2::effective).omit_none());

// The payload of "PreviewAgentConnectionChange" and "PreviewAgentConnectionRestore". Written only.
struct AgentSettingsPreviewRequestV2 {
  norvane_domain::agents::AgentSettingsSpecV2 spec;
};
NORVANE_JSON_RECORD(AgentSettingsPreviewRequestV2, "AgentSettingsPreviewRequestV2", codec::object_only,
                    field("spec", &AgentSettingsPreviewRequestV2::spec));

// Another try of a failed settings operation, sent as the payload of "ApplyAgentConnectionChange". The
// desktop checks its shape only; the daemon judges the schema id and the identifiers.
struct AgentSettingsRetryV1 {
  std::string schema;
  std::string context_id;
  std::string operation_id;
  friend bool operator==(const AgentSettingsRetryV1&, const AgentSettingsRetryV1&) = default;
};
NORVANE_JSON_RECORD(AgentSettingsRetryV1, "AgentSettingsRetryV1", codec::strict,
                    field("schema", &AgentSettingsRetryV1::schema),
                    field("context_id", &AgentSettingsRetryV1::context_id),
                    field("operation_id", &AgentSettingsRetryV1::operation_id));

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
