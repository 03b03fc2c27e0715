#pragma once

#include <optional>
#include <string>

#include "norvane/application_api/agent_settings/login_item.hpp"
#include "norvane/domain/agents/settings_spec.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/change/change_spec.hpp"

// The confirmed agent-settings change, the payload of "ApplyAgentConnectionChange" and
// "ApplyAgentConnectionRestore". Written only.
namespace norvane_application_api::agent_settings {

using norvane_domain::agents::AgentSettingsSpecV2;
using norvane_domain::change::CanonicalDigest;
using norvane_domain::change::RevisionSetV1;

// The change, its digests and revisions repeat the confirmed preview.
struct AgentSettingsApplyV2 {
  RevisionSetV1 expected_revisions;
  AgentSettingsSpecV2 spec;
  CanonicalDigest accept_digest;
  CanonicalDigest dependency_digest;
  std::string idempotency_key;
  // Only on the road that removed the resident's login item first.
  std::optional<AgentLoginItemDeclarationV2> login_item;
};
NORVANE_JSON_RECORD(AgentSettingsApplyV2, "AgentSettingsApplyV2", codec::object_only,
                    codec::field("expected_revisions", &AgentSettingsApplyV2::expected_revisions),
                    codec::field("spec", &AgentSettingsApplyV2::spec),
                    codec::field("accept_digest", &AgentSettingsApplyV2::accept_digest),
                    codec::field("dependency_digest", &AgentSettingsApplyV2::dependency_digest),
                    codec::field("idempotency_key", &AgentSettingsApplyV2::idempotency_key),
                    codec::field("login_item", &AgentSettingsApplyV2::login_item).omit_none());

}  // namespace norvane_application_api::agent_settings
