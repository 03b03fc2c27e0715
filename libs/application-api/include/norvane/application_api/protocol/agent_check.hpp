#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "norvane/domain/agent_vocabulary/model_check.hpp"
#include "norvane/domain/change/canonical_digest.hpp"
#include "norvane/domain/json/codec.hpp"
#include "norvane/domain/publication/revision.hpp"

// A request to verify one coding agent's set-up. Live-check targets come from the daemon's agent settings
// status, travel through the front end and come back in the check command's input.
namespace norvane_application_api::protocol {

namespace codec = norvane_domain::json::codec;

enum class AgentCheckScopeV1 : unsigned char { configuration, native_authentication, collaboration, live };
NORVANE_JSON_ENUM(AgentCheckScopeV1, "AgentCheckScopeV1", codec::EnumOptions{},
                  {AgentCheckScopeV1::configuration, "configuration"},
                  {AgentCheckScopeV1::native_authentication, "native_authentication"},
                  {AgentCheckScopeV1::collaboration, "collaboration"}, {AgentCheckScopeV1::live, "live"});

enum class AgentCheckSuiteV1 : unsigned char { quick, tool, conformance };
NORVANE_JSON_ENUM(AgentCheckSuiteV1, "AgentCheckSuiteV1", codec::EnumOptions{},
                  {AgentCheckSuiteV1::quick, "quick"}, {AgentCheckSuiteV1::tool, "tool"},
                  {AgentCheckSuiteV1::conformance, "conformance"});

// What a live check calls. Reading checks types only; `valid_target` judges the values.
struct AgentModelCheckTargetV2 {
  std::string context_id;
  norvane_domain::agent_vocabulary::AgentModelSurfaceV2 surface{};
  // The gateway publication revision the target expects to be applied.
  norvane_domain::publication::GatewayPublicationRevision expected_applied_revision;
  std::vector<std::string> client_model_ids;
  friend bool operator==(const AgentModelCheckTargetV2&, const AgentModelCheckTargetV2&) = default;
};
NORVANE_JSON_RECORD(AgentModelCheckTargetV2, "AgentModelCheckTargetV2", codec::strict,
                    codec::field("context_id", &AgentModelCheckTargetV2::context_id),
                    codec::field("surface", &AgentModelCheckTargetV2::surface),
                    codec::field("expected_applied_revision",
                                 &AgentModelCheckTargetV2::expected_applied_revision),
                    codec::field("client_model_ids", &AgentModelCheckTargetV2::client_model_ids));

// Written only. Its written form is both what is sent and what the confirmation's digest is taken over.
struct AgentCheckRequestV1 {
  std::string agent_id;
  AgentCheckScopeV1 scope = AgentCheckScopeV1::native_authentication;
  AgentCheckSuiteV1 suite = AgentCheckSuiteV1::quick;
  bool allow_model_call = false;
  std::optional<AgentModelCheckTargetV2> target;
};
NORVANE_JSON_RECORD(AgentCheckRequestV1, "AgentCheckRequestV1", codec::strict,
                    codec::field("agent_id", &AgentCheckRequestV1::agent_id),
                    codec::field("scope", &AgentCheckRequestV1::scope),
                    codec::field("suite", &AgentCheckRequestV1::suite),
                    codec::field("allow_model_call", &AgentCheckRequestV1::allow_model_call),
                    codec::field("target", &AgentCheckRequestV1::target).omit_none().omissible_at_end());

// Ties scope, target and permission to call a model together: a live check needs a complete target (a
// context, a revision other than 0, at least one well-formed client model id, no id twice); any other scope
// has no target and may not call a model. No request that breaks it is sent.
bool valid_target(const AgentCheckRequestV1& request);

// The canonical digest of the request's written form.
norvane_domain::change::CanonicalDigest digest(const AgentCheckRequestV1& request);

}  // namespace norvane_application_api::protocol
