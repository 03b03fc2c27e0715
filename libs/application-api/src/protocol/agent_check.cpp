/*
 * Checks that an agent check request has a target fitting its scope, and digests the request's
 * JSON form. The two are independent: digest doesn't call valid_target.
 */
#include <set>
#include <string_view>

#include "norvane/application_api/protocol/agent_check.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::protocol {

namespace {

bool valid_live_target(const AgentModelCheckTargetV2& target) {
  if (target.context_id.empty() || target.expected_applied_revision.value == 0 ||
      target.client_model_ids.empty()) {
    return false;
  }
  // The views point into the target's own strings, which outlive this set. For the ids "a", "b",
  // "a" the third insert finds "a" present and the target is refused.
  std::set<std::string_view> seen;
  for (const auto& id : target.client_model_ids) {
    if (!norvane_domain::agent_vocabulary::valid_client_model_name(id)) return false;
    if (!seen.insert(id).second) return false;
  }
  return true;
}

}  // namespace

bool valid_target(const AgentCheckRequestV1& request) {
  if (request.scope == AgentCheckScopeV1::live) return request.target && valid_live_target(*request.target);
  // Outside the live scope, a target or permission for a model call makes the request invalid.
  return !request.target && !request.allow_model_call;
}

norvane_domain::change::CanonicalDigest digest(const AgentCheckRequestV1& request) {
  return norvane_domain::change::CanonicalDigest::of(codec::to_value(request));
}

}  // namespace norvane_application_api::protocol

namespace norvane_application_api::protocol {
NORVANE_JSON_DEFINE(AgentCheckScopeV1);
NORVANE_JSON_DEFINE(AgentCheckSuiteV1);
NORVANE_JSON_DEFINE(AgentModelCheckTargetV2);
NORVANE_JSON_DEFINE(AgentCheckRequestV1);
}  // namespace norvane_application_api::protocol
