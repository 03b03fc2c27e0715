/*
 * Validates third-generation decision services, which add a context to the fields checked in the
 * second. A native connection must have a context and any other must not. The context pairs a
 * policy with a resolved record; each is checked alone, then both are checked for agreement on the
 * header, the windows and their sources.
 */
#include "norvane/domain/routing/decision_v3.hpp"

#include "decision_change_rules.hpp"
#include "decision_service_id.hpp"
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/decision_record.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(DecisionServiceSchemaV3);
NORVANE_JSON_DEFINE(DecisionContextConfigurationV1);
NORVANE_JSON_DEFINE(DecisionServiceV3);
NORVANE_JSON_DEFINE(DecisionServiceChangeV3);
NORVANE_JSON_DEFINE(DecisionServiceRecord);

namespace {

// The counts a policy may hold: none when the daemon resolves them, a window from 1 (and a per-question
// window within it, if any) when the user fixes them.
bool valid_policy_shape(const DecisionContextPolicyV1& policy) {
  if (policy.mode == DecisionContextModeV1::automatic) return !policy.window_tokens && !policy.per_question_tokens;
  if (!policy.window_tokens || *policy.window_tokens < 1) return false;
  // With a window of 8000, a per-question count of 8000 passes, while 0 and 8001 fail.
  return !policy.per_question_tokens ||
         (*policy.per_question_tokens >= 1 && *policy.per_question_tokens <= *policy.window_tokens);
}

}  // namespace

bool DecisionServiceV3::valid_context() const {
  const auto* native = std::get_if<NativeConnectionV2>(&connection);
  if (native == nullptr) return !context;
  if (!context) return false;
  const DecisionContextPolicyV1& policy = context->policy;
  const ResolvedDecisionContextV1& resolved = context->resolved;
  if (!valid_policy_shape(policy) || !resolved.validate()) return false;
  // The header flag is derived, not chosen freely: it must be true exactly when both conditions
  // hold, so editing the endpoint or the protocol can make an already resolved record invalid.
  const bool header_allowed =
      policy.corvatel_long_context == CorvatelLongContextV1::automatic &&
      official_corvatel_long_context_destination(native->endpoint, native->wire_protocol);
  if (resolved.corvatel_long_context_header != header_allowed) return false;
  // A fixed window of 8000 must be resolved as 8000 and credited to the user; 4000, or 8000 from
  // another source, fails.
  if (policy.window_tokens && (resolved.request_window_tokens != *policy.window_tokens ||
                               resolved.request_source != DecisionContextSourceV1::user)) {
    return false;
  }
  if (policy.mode == DecisionContextModeV1::automatic && resolved.request_source == DecisionContextSourceV1::user) {
    return false;
  }
  // Without a per-question count in the policy there is nothing left to compare.
  return !policy.per_question_tokens || (resolved.per_question_window_tokens == *policy.per_question_tokens &&
                                         resolved.per_question_source == DecisionContextSourceV1::user);
}

bool DecisionServiceV3::validate() const {
  return valid_decision_service_id(id) && revision != 0 && valid_text(name, 128) && connection.validate() &&
         valid_context();
}

bool DecisionServiceChangeV3::validate() const {
  return valid_service_change(id, expected_revision, service, expected_source_revisions);
}

}  // namespace norvane_domain::routing
