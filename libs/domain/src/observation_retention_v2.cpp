/*
 * Emits the JSON codecs for the V2 deletion types; the V1 preview and outcome have their own
 * definitions in the query namespace.
 */
#include "norvane/domain/observation/retention_v2.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::retention_v2 {

NORVANE_JSON_DEFINE(ManagedScopeDeletionV2);
NORVANE_JSON_DEFINE(SessionDeletionPreviewV2);
NORVANE_JSON_DEFINE(SessionDeletionOutcomeV2);

}  // namespace norvane_domain::observation::retention_v2
