/*
 * Converts the branch editor section to a branch routing and back. The native protocol does not
 * survive the round trip: from leaves it out, and configuration fills in the current one if the
 * classifier uses the native service.
 */
#include "norvane/domain/json/codec/define.hpp"
#include "norvane/domain/routing/branch_editor.hpp"
#include "norvane/domain/routing/kestrion_c.hpp"

namespace norvane_domain::routing {
NORVANE_JSON_DEFINE(BranchRoutingEditorV1);

NativeProtocolSelectionV1 current_native_protocol() {
  // The last entry of native_protocol_schemas counts as current, so a new schema must go at the
  // end, and the list must not be empty for back() to be defined.
  return NativeProtocolSelectionV1{std::string(native_protocol_schemas.back()), max_prior_context_turns};
}

BranchRoutingV1 BranchRoutingEditorV1::configuration() const {
  BranchRoutingV1 routing;
  if (classifier.uses_native_service()) routing.native_protocol = current_native_protocol();
  routing.classifier = classifier;
  routing.branches = branches;
  routing.default_branch_id = default_branch_id;
  routing.judgment = judgment;
  routing.reselect_on_user_message = reselect_on_user_message;
  return routing;
}

BranchRoutingEditorV1 BranchRoutingEditorV1::from(const BranchRoutingV1& routing) {
  return BranchRoutingEditorV1{.classifier = routing.classifier,
                               .branches = routing.branches,
                               .default_branch_id = routing.default_branch_id,
                               .judgment = routing.judgment,
                               .reselect_on_user_message = routing.reselect_on_user_message};
}

}  // namespace norvane_domain::routing
