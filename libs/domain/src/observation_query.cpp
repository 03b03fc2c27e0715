/*
 * Emits the JSON codecs for session deletion, from data class and spec through preview to outcome,
 * and for capacity status and value grouping.
 */
#include "norvane/domain/observation/query.hpp"

#include "norvane/domain/json/codec/define.hpp"

namespace norvane_domain::observation::query {

NORVANE_JSON_DEFINE(DeletionDataClass);
NORVANE_JSON_DEFINE(SessionDeletionSpecV1);
NORVANE_JSON_DEFINE(SessionDeletionPreviewV1);
NORVANE_JSON_DEFINE(SessionDeletionOutcomeV1);
NORVANE_JSON_DEFINE(ObservationCapacityStatusV1);
NORVANE_JSON_DEFINE(ValueGroupByV1);

}  // namespace norvane_domain::observation::query
