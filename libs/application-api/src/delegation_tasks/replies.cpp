/*
 * Defines the JSON codecs for the replies to delegation operations: accepted, get, list, wait,
 * cancel and result.
 */
#include "norvane/application_api/delegation_tasks/replies.hpp"
#include "norvane/domain/json/codec/define.hpp"

namespace norvane_application_api::delegation_tasks {
NORVANE_JSON_DEFINE(DelegationAcceptedV1);
NORVANE_JSON_DEFINE(DelegationGetV1);
NORVANE_JSON_DEFINE(DelegationListV1);
NORVANE_JSON_DEFINE(DelegationWaitV1);
NORVANE_JSON_DEFINE(DelegationCancelV1);
NORVANE_JSON_DEFINE(DelegationResultV1);
}  // namespace norvane_application_api::delegation_tasks
